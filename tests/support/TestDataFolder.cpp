#include "TestDataFolder.h"

#include "Database.h"
#include "Schema.h"
#include "TrainingDatabase.h"

#include <QDir>
#include <stdexcept>

TestDataFolder::TestDataFolder(bool createDatabase) {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    settings_ = std::make_unique<Settings>(dir_.filePath(QStringLiteral("diklat.ini")));
    settings_->setValue(Settings::Key::DataFolder, folder());
    settings_->setValue(Settings::Key::BusyTimeoutMs, 200);
    settings_->sync();
    if (createDatabase)
        TrainingDatabase::create(databasePath());
}

QString TestDataFolder::folder() const {
    return dir_.filePath(QStringLiteral("data")) + QLatin1Char('/');
}

QString TestDataFolder::databasePath() const {
    return folder() + QLatin1String(Schema::databaseFileName);
}

QString TestDataFolder::filePath(const QString& name) const {
    return folder() + name;
}

namespace {
void bind(Statement& statement, int index, const QVariant& value) {
    if (value.isNull())
        statement.bindNull(index);
    else if (value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::Int ||
             value.typeId() == QMetaType::LongLong)
        statement.bindInt(index, value.toLongLong());
    else
        statement.bindText(index, value.toString());
}
} // namespace

void TestDataFolder::insert(const QString& table, const QList<QVariantList>& rows) {
    const TableSchema* schema = Schema::table(table);
    if (!schema)
        throw std::runtime_error("unknown table");
    QByteArray placeholders;
    for (int i = 1; i <= schema->fieldCount(); ++i)
        placeholders += (i > 1 ? ",?" : "?") + QByteArray::number(i);
    Database db(databasePath(), Database::Mode::ReadWrite);
    Transaction transaction(db);
    Statement statement(db, ("INSERT INTO \"" + table.toUtf8() + "\" VALUES (" + placeholders + ")").toStdString());
    for (const auto& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            bind(statement, i + 1, row[i]);
        statement.step();
        statement.reset();
    }
    transaction.commit();
}

void TestDataFolder::exec(const QString& sql, const QVariantList& values) {
    Database db(databasePath(), Database::Mode::ReadWrite);
    Statement statement(db, sql.toStdString());
    for (int i = 0; i < values.size(); ++i)
        bind(statement, i + 1, values[i]);
    while (statement.step()) {
    }
}

QList<QStringList> TestDataFolder::rows(const QString& table) {
    Database db(databasePath(), Database::Mode::ReadOnly);
    Statement statement(db, ("SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY rowid").toStdString());
    QList<QStringList> result;
    while (statement.step()) {
        QStringList row;
        for (int i = 0; i < statement.columnCount(); ++i)
            row << (statement.isNull(i) ? QStringLiteral("<NULL>") : statement.qtext(i));
        result << row;
    }
    return result;
}

int TestDataFolder::count(const QString& table) {
    return static_cast<int>(rows(table).size());
}
