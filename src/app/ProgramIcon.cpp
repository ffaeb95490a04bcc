#include "ProgramIcon.h"

#include <QDir>
#include <QIconEngine>

namespace {
// Answers what costs nothing (the sizes there are) at once, and hands everything else to Qt's own
// icon of the same files, made at the first such call: the icon then behaves exactly as Qt's.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(QStringList files, QList<QSize> sizes)
        : files_(std::move(files)), sizes_(std::move(sizes)) {}

    QIconEngine* clone() const override { return new DeferredIconEngine(files_, sizes_); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    bool isNull() override { return files_.isEmpty(); }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        // Qt's icon of files added without a mode holds them as Normal and Off only.
        return loaded_.isNull() && mode == QIcon::Normal && state == QIcon::Off ? sizes_
                                                                                : icon().availableSizes(mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    const QIcon& icon() {
        if (loaded_.isNull()) {
            for (const QString& file : files_)
                loaded_.addFile(file);
        }
        return loaded_;
    }

    QStringList files_;
    QList<QSize> sizes_;
    QIcon loaded_;
};
} // namespace

// The pictures are compiled into this library; naming them here keeps the linker from dropping them
// (outside any namespace, as Q_INIT_RESOURCE needs).
static void loadResources() {
    Q_INIT_RESOURCE(resources);
}

QIcon ProgramIcon::make() {
    loadResources();
    // Named by their size in pixels ("16.png" ... "256.png"), square.
    const QDir folder(QStringLiteral(":/icons"));
    QStringList files;
    QList<QSize> sizes;
    for (const QString& file : folder.entryList(QDir::Files)) {
        const int side = file.endsWith(QLatin1String(".png")) ? QStringView(file).chopped(4).toInt() : 0;
        if (side <= 0)
            continue;
        files << folder.filePath(file);
        sizes << QSize(side, side);
    }
    return QIcon(new DeferredIconEngine(files, sizes));
}
