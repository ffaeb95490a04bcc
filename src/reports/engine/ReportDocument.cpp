/*
 * Selects the records of a report, divides them into pages and builds the drawing items of one
 * page at a time. buildReport loads the layout, compiles the formula and calls readRows, which
 * keeps the identities or the condition of the selected records, not their printed texts. The
 * ReportDocument constructor then paginates from counts and band heights, storing one PageSpan per
 * page. Later page() turns a span into items and fetches record texts through a Reader, which
 * holds one chunk of rows and replaces it when a row outside it is asked for. paginate() must have
 * run before page(), which depends on its spans.
 */
#include "ReportDocument.h"

#include "Connection.h"
#include "DataError.h"
#include "FieldText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

QStringList Page::texts() const {
    // Pointers into `items` are sorted instead of the items themselves, so the page keeps its
    // drawing order.
    std::vector<const PageItem*> texts;
    for (const auto& item : items) {
        if (item.kind == PageItem::Kind::Text)
            texts.push_back(&item);
    }
    std::stable_sort(texts.begin(), texts.end(), [](const PageItem* a, const PageItem* b) {
        if (std::abs(a->rect.center().y() - b->rect.center().y()) > 0.5)
            return a->rect.center().y() < b->rect.center().y();
        return a->rect.left() < b->rect.left();
    });
    QStringList result;
    for (const auto* item : texts)
        result << item->text;
    return result;
}

namespace {

// The view carries its own length and need not end in a zero byte, so the size is passed along.
// The result is a copy and may outlive the row.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A record as the formula sees it, read straight from the row the database hands over.
class ReadRow : public FormulaRow {
public:
    // Keeps a reference to the map, which must outlive this object. The map is indexed by field
    // number and gives the column in the current read; a field that was not read has -1 there, so
    // a formula or counter may ask just for fields of the pass.
    explicit ReadRow(const std::vector<int>& columnOfField) : columnOfField_(columnOfField) {}
    // Must point to the current row before isNull() or text() is called; readRows sets it anew for
    // each record.
    const StoredRow* row = nullptr;
    bool isNull(int field) const override { return row->isNull(columnOfField_[field]); }
    QString text(int field) const override { return fromView(row->text(columnOfField_[field])); }

private:
    const std::vector<int>& columnOfField_;
};

// FieldText::displayDateFromStored, with a short way for the plain "YYYY-MM-DD" that nearly every
// stored date is: parsing through QDate::fromString was a noticeable part of a long report.
QString displayDate(QStringView stored) {
    if (stored.size() == 10 && stored[4] == QLatin1Char('-') && stored[7] == QLatin1Char('-')) {
        bool yearOk = false, monthOk = false, dayOk = false;
        const int year = stored.mid(0, 4).toInt(&yearOk);
        const int month = stored.mid(5, 2).toInt(&monthOk);
        const int day = stored.mid(8, 2).toInt(&dayOk);
        // toInt also accepts a sign: "-123-01-02" has the right length and dashes and yields the
        // year -123, so the first character must be a digit. QDate then refuses days that do not
        // exist, such as 2023-02-30.
        if (yearOk && monthOk && dayOk && stored[0].isDigit() && QDate(year, month, day).isValid()) {
            QString text;
            // The digits are copied from the stored text, not printed from the numbers, so leading
            // zeros stay: "2024-03-05" becomes "05/03/2024".
            text.reserve(10);
            text.append(stored.mid(8, 2)).append(QLatin1Char('/')).append(stored.mid(5, 2)).append(QLatin1Char('/'));
            return text.append(stored.mid(0, 4));
        }
    }
    return FieldText::displayDateFromStored(stored.toString());
}

// Whether a text literal prints a number that grows with the data.
bool holdsANumber(const QString& text) {
    if (!text.contains(QLatin1Char('%')))
        return false;
    // %DATE%, %TIME% and the caller's own values are left out: a text holding just those does not
    // count as a number here.
    for (const char* placeholder : {"%ROW%", "%COUNT%", "%PAGE%", "%PAGES%"}) {
        if (text.contains(QLatin1String(placeholder)))
            return true;
    }
    return false;
}

// The locale is named outright, so the month is Indonesian whatever the computer's settings: "5
// Maret 2024".
QString indonesianDate(const QDate& date) {
    return QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(date, QStringLiteral("d MMMM yyyy"));
}

} // namespace

namespace {
// How many records a page read asks for: a few pages' worth, so that paging through the preview
// or writing a PDF reads the database a few hundred times for a hundred thousand records.
constexpr int readChunk = 256;

EngineError unreadable(const DataError& error) {
    return EngineError(QStringLiteral("Data laporan tidak dapat dibaca. %1").arg(error.text()));
}
} // namespace

// What the readers share: where the records are and which of them the report selected.
struct ReportRows::Selection {
    DataSource source;
    const TableSchema* table = nullptr;
    // The printed fields. Their order is the column order of each loaded row, and value() finds a
    // cell by a field's position in this list.
    std::vector<int> fields;
    int count = 0;
    // Either the identities of the selected records, or the condition that selects exactly them
    // among the records up to `last`.
    bool byIdentity = false;
    // Must be ascending, because loadByIdentity walks them in step with the read. Empty when the
    // layout has no detail band, although `count` then still holds the number of selected records.
    std::vector<RecordId> ids;
    RowCondition condition;
    // Later reads stop at this identity, so a record added after the count with a greater one does
    // not enter the report.
    RecordId last = 0;
};

ReportRows::ReportRows() = default;
ReportRows::ReportRows(ReportRows&&) noexcept = default;
ReportRows& ReportRows::operator=(ReportRows&&) noexcept = default;
ReportRows::~ReportRows() = default;

// Dereferences selection_, which readRows and readRecords fill in after default construction;
// fields() needs it in the same way.
int ReportRows::count() const {
    return selection_->count;
}

const std::vector<int>& ReportRows::fields() const {
    return selection_->fields;
}

ReportRows::Reader::Reader(std::shared_ptr<const Selection> selection, std::unique_ptr<Connection> connection)
    : selection_(std::move(selection)), connection_(std::move(connection)) {}

// Defined here because destroying the owned connection needs the full definition of Connection.
ReportRows::Reader::~Reader() = default;

// Gives a view into chars_, not a copy. The next call for a row outside the loaded chunk clears
// that buffer, so a caller must use or copy the text before asking for another row. An unknown
// field or a row out of range gives an empty view, the same as a null value.
QStringView ReportRows::Reader::value(int row, int field) const {
    const std::vector<int>& fields = selection_->fields;
    const auto column = std::find(fields.begin(), fields.end(), field);
    if (column == fields.end() || row < 0 || row >= selection_->count)
        return {};
    if (row < first_ || row >= first_ + loaded_)
        load(row);
    // Cells lie row by row in one string, and ends_ holds where each one stops. With two fields,
    // first_ = 256 and row 258, the second field is cell 2 * 2 + 1 = 5, and its text runs from
    // ends_[4] to ends_[5].
    const qsizetype cell = qsizetype(row - first_) * qsizetype(fields.size()) + (column - fields.begin());
    const qsizetype begin = cell == 0 ? 0 : ends_[size_t(cell - 1)];
    return QStringView(chars_).mid(begin, ends_[size_t(cell)] - begin);
}

// Replaces the chunk with one that starts at `row` itself, so reading forward needs one load per
// readChunk rows.
void ReportRows::Reader::load(int row) const {
    // The last chunk is shorter: of 600 records, a load at row 512 takes 88.
    const int rows = std::min(readChunk, selection_->count - row);
    first_ = row;
    // The loaders append to these buffers and count loaded_ up themselves, so both must start from
    // nothing.
    loaded_ = 0;
    chars_.clear();
    ends_.clear();
    try {
        if (selection_->byIdentity)
            loadByIdentity(row, rows);
        else
            loadByCondition(row, rows);
    } catch (const DataError& error) {
        // A half-filled chunk must not be served. With loaded_ at 0 no row counts as loaded, so
        // the next value() tries the read again.
        first_ = loaded_ = 0;
        throw unreadable(error);
    } catch (const std::bad_alloc&) {
        first_ = loaded_ = 0;
        throw EngineError(QStringLiteral("Memori komputer tidak cukup untuk membaca halaman laporan. Tutup jendela "
                                         "atau program lain, lalu coba lagi."));
    }
    // A record deleted since the run leaves its line empty, so every page keeps its place.
    while (loaded_ < rows)
        appendEmpty();
}

// Matches the wanted identities with the records that still exist. If 4, 7 and 9 are wanted and 7
// is gone, 4 is appended, then 9 arrives, 7 is smaller and gets an empty row, and 9 follows in its
// proper place. This needs the read to deliver ascending identities from the wanted list. Records
// missing at the end are filled up by load().
void ReportRows::Reader::loadByIdentity(int first, int rows) const {
    const auto from = selection_->ids.begin() + first;
    const std::vector<RecordId> wanted(from, from + rows);
    auto next = wanted.begin();
    connection_->readRecords(*selection_->table, selection_->fields, wanted, [&](RecordId id, const StoredRow& row) {
        for (; next != wanted.end() && *next < id; ++next)
            appendEmpty();
        append(row);
        ++next;
    });
}

void ReportRows::Reader::loadByCondition(int first, int rows) const {
    // From the nearest row before `first` whose identity an earlier read found, or from the start.
    TableRead read{*selection_->table, selection_->fields, selection_->condition};
    read.upTo = selection_->last;
    read.skip = first;
    read.limit = rows;
    // lower_bound finds the first known row at or after `first`, so the entry before it is the
    // nearest earlier one. A known identity of row `first` itself is of no use, since the read
    // goes on after the identity it is given.
    auto known = known_.lower_bound(first);
    if (known != known_.begin()) {
        --known;
        read.after = known->second;
        // With row 255 known, a chunk at 256 skips 256 - 255 - 1 = 0 records and one at 300 skips
        // 44, instead of 256 and 300 from the start.
        read.skip = first - known->first - 1;
    }
    RecordId lastId = 0;
    connection_->read(read, [&](RecordId id, const StoredRow& row) {
        append(row);
        lastId = id;
    });
    // Runs before load() adds empty rows, so the index belongs to a record that was really read.
    // When nothing came, lastId is still 0 and must not be remembered as a starting point.
    if (loaded_ > 0)
        known_[first + loaded_ - 1] = lastId;
}

// A null adds no characters but still gets its end, because value() counts on one entry per cell.
// "Ani", null and "Budi" give the ends 3, 3 and 7.
void ReportRows::Reader::append(const StoredRow& row) const {
    for (int c = 0; c < int(selection_->fields.size()); ++c) {
        if (!row.isNull(c)) {
            const std::string_view text = row.text(c);
            chars_ += QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
        ends_.push_back(chars_.size());
    }
    ++loaded_;
}

// Repeats the current end once per field, which makes each cell of the row zero characters long
// and keeps the later cells at their index.
void ReportRows::Reader::appendEmpty() const {
    for (size_t c = 0; c < selection_->fields.size(); ++c)
        ends_.push_back(chars_.size());
    ++loaded_;
}

// Takes one of two ways. If the database can test the whole formula and there are no summaries, it
// asks for the number of records and the last identity, and keeps the condition for later reads.
// Otherwise it passes over the candidates once, tests what is left of the formula, feeds the
// summaries and keeps the identities. Database errors and lack of memory come out as EngineError.
ReportRows readRows(const ReportLayout& layout, const SelectionFormula& formula, const DataSource& data,
                    const ReportProgress& progress) {
    constexpr int progressEvery = 4096;
    const TableSchema& table = *layout.table;
    SelectionFormula::PushDown pushDown = formula.pushDown();
    // The fields a first pass over the selection reads: those the formula still needs tested here,
    // and those the summaries count by.
    std::vector<int> passFields = pushDown.exact ? std::vector<int>{} : formula.fields();
    for (int field : layout.summaryFields()) {
        // A field used by both the formula and a summary is read once and shares one column.
        if (std::find(passFields.begin(), passFields.end(), field) == passFields.end())
            passFields.push_back(field);
    }
    // Turns a field number into its column in the pass: with passFields {5, 2}, field 5 is column
    // 0 and field 2 is column 1. The others stay -1.
    std::vector<int> columnOfField(table.fieldCount(), -1);
    for (size_t i = 0; i < passFields.size(); ++i)
        columnOfField[passFields[i]] = int(i);

    auto selection = std::make_shared<ReportRows::Selection>();
    selection->source = data;
    selection->table = &table;
    selection->fields = layout.printedFields();
    std::vector<SummaryCounter> counters;
    // One counter per section, in layout order. The figures are stored in the same order below,
    // and summarySequence() relies on the shared index.
    for (const SummarySection& section : layout.summaries)
        counters.emplace_back(section);
    std::unique_ptr<Connection> connection;
    try {
        connection = Connection::open(data);
        connection->requireTable(table);
        if (pushDown.exact && counters.empty()) {
            // The database selects exactly these records: their number is all that pagination needs.
            const ReadExtent extent = connection->extent({table, {}, pushDown.condition});
            // Rows are numbered with int from here on, so a larger 64-bit count is held at the
            // greatest int.
            selection->count = int(std::min<qint64>(extent.count, std::numeric_limits<int>::max()));
            // Moved only after extent() has used it.
            selection->condition = std::move(pushDown.condition);
            selection->last = extent.last;
        } else {
            // A layout without detail bands prints no record, so only the count and the figures are kept.
            const bool keepIds = layout.band(LayoutBand::Detail).present;
            // The pages are later read by identity, so the formula need not be tested again for
            // them.
            selection->byIdentity = true;
            ReadRow formulaRow(columnOfField);
            int seen = 0;
            connection->read({table, passFields, pushDown.condition}, [&](RecordId id, const StoredRow& row) {
                // Counts the records read, not those selected, and reports at 4096, 8192 and so
                // on. Without a callback `seen` stays 0.
                if (progress && ++seen % progressEvery == 0)
                    progress(seen, 0);
                formulaRow.row = &row;
                // When the condition is exact, the formula's own fields were not put into the pass
                // and may have no column, so selects() must not be called; the database has
                // already decided.
                if (!pushDown.exact && !formula.selects(formulaRow))
                    return;
                if (keepIds)
                    selection->ids.push_back(id);
                ++selection->count;
                // Reached by selected records alone, so the figures cover the same records as
                // `count`.
                for (SummaryCounter& counter : counters)
                    counter.add(formulaRow);
            });
            // The identities live as long as the selection, so the spare capacity left from
            // growing is given back.
            selection->ids.shrink_to_fit();
        }
    } catch (const DataError& error) {
        throw unreadable(error);
    } catch (const std::bad_alloc&) {
        throw EngineError(QStringLiteral("Memori komputer tidak cukup untuk data laporan \"%1\" (%2 data terbaca). "
                                         "Tutup jendela atau program lain, lalu cetak lagi.")
                              .arg(layout.title, QLocale(QLocale::Indonesian).toString(selection->count)));
    }
    ReportRows rows;
    rows.selection_ = selection;
    // The reader takes over the connection, which stays open for the pages still to be read.
    rows.reader_ = std::make_unique<ReportRows::Reader>(selection, std::move(connection));
    // The first page's records are read now, so that a failure shows as the run's.
    if (selection->count > 0 && !selection->fields.empty())
        rows.reader_->value(0, selection->fields.front());
    rows.summaries_.reserve(counters.size());
    for (const SummaryCounter& counter : counters)
        rows.summaries_.push_back(counter.figures());
    return rows;
}

// Prepares a report of records picked by identity, without a formula. No pass over the data is
// made that could count figures, which is why a layout with summaries is refused.
ReportRows readRecords(const ReportLayout& layout, std::vector<RecordId> ids, const DataSource& data) {
    if (!layout.summaries.empty())
        throw EngineError(QStringLiteral("Laporan \"%1\" memuat ringkasan, jadi tidak dapat dicetak untuk data "
                                         "yang dipilih satu per satu.")
                              .arg(layout.title));
    // Gives the ascending order that loadByIdentity needs and drops repeats: {9, 4, 9} becomes {4,
    // 9}, two rows printed in identity order, not in the order given.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    auto selection = std::make_shared<ReportRows::Selection>();
    selection->source = data;
    selection->table = layout.table;
    selection->fields = layout.printedFields();
    selection->byIdentity = true;
    // Must come before the move below, which takes the contents out of `ids`. An identity without
    // a record still counts and prints as an empty row.
    selection->count = int(std::min<size_t>(ids.size(), std::numeric_limits<int>::max()));
    selection->ids = std::move(ids);
    std::unique_ptr<Connection> connection;
    try {
        connection = Connection::open(data);
        connection->requireTable(*layout.table);
    } catch (const DataError& error) {
        throw unreadable(error);
    }
    ReportRows rows;
    rows.selection_ = selection;
    rows.reader_ = std::make_unique<ReportRows::Reader>(selection, std::move(connection));
    // Reads the first chunk at once, so a failure shows here and not at the first page. value()
    // turns database errors into EngineError itself, so this stands outside the try.
    if (selection->count > 0 && !selection->fields.empty())
        rows.reader_->value(0, selection->fields.front());
    return rows;
}

ReportDocument::ReportDocument(ReportLayout layout, ReportRows rows, QDateTime printedAt, ReportValues values)
    : layout_(std::move(layout)), rows_(std::move(rows)), printedAt_(std::move(printedAt)), values_(std::move(values)) {
    // Pagination needs no pictures, so a report with too many pages fails before an image file is
    // opened.
    paginate();
    loadImages();
}

// Reads the pictures once for all pages. They are stored under the address of their element, by
// which placeBand looks them up, so the elements must stay where they are afterwards.
void ReportDocument::loadImages() {
    const auto load = [this](const LayoutBand& band) {
        for (const LayoutElement& e : band.elements) {
            if (e.kind != LayoutElement::Kind::Image)
                continue;
            QString file = e.text;
            for (const auto& [name, value] : values_)
                file.replace(QLatin1Char('%') + name + QLatin1Char('%'), value);
            // A picture that is not set or cannot be read leaves its place empty: the rest prints.
            if (file.isEmpty())
                continue;
            // A relative name is looked for in the layout's own folder, not in the program's
            // working directory.
            const QString path = QDir::isAbsolutePath(file) ? file : QDir(layout_.folder).filePath(file);
            QImage image(path);
            if (!image.isNull())
                images_[&e] = image.convertToFormat(QImage::Format_ARGB32);
        }
    };
    for (const LayoutBand& band : layout_.bands)
        load(band);
}

// Fills pages_ with one span per turn of the loop: first detail rows, then summary slots, then the
// report footer. `row` and `next` carry over what is still to be placed. The loop ends on the page
// that takes the report footer, so an empty selection also goes through here and gets a page.
void ReportDocument::paginate() {
    auto height = [&](LayoutBand::Kind kind) { return layout_.band(kind).height; };
    // The small allowance absorbs binary rounding: 3.3 / 1.1 comes out just under 3, and without
    // it the third band of 1.1 mm would go to the next page.
    const double body = layout_.bodySize().height() + 1e-6;
    const double frame = height(LayoutBand::PageHeader) + height(LayoutBand::PageFooter);
    const double detail = height(LayoutBand::Detail);
    const bool newPage = layout_.band(LayoutBand::Detail).newPage;
    // A layout of summary sections alone prints no band per record.
    const int total = layout_.band(LayoutBand::Detail).present ? rows_.count() : 0;
    const std::vector<SummarySlot> sequence = summarySequence();
    size_t next = 0;
    int row = 0;
    bool first = true;
    for (;;) {
        // Tested before a page is added, so pages_ never grows beyond maxPages.
        if (pageCount() >= maxPages) {
            throw EngineError(QStringLiteral("Laporan \"%1\" akan lebih dari %2 halaman (%3 data terpilih), jadi "
                                             "tidak dibuat. Pilih lebih sedikit data, atau perbesar band detail.")
                                  .arg(title(), QLocale(QLocale::Indonesian).toString(maxPages),
                                       QLocale(QLocale::Indonesian).toString(total)));
        }
        PageSpan span;
        span.firstRow = row;
        span.reportHeader = first;
        // With a body of 270 mm, 20 mm of page header and footer, a report header of 30 mm and
        // detail bands of 8 mm, the first page takes floor(220 / 8) = 27 records and the next ones
        // floor(250 / 8) = 31. At least one record is taken even where none fits, so the loop
        // moves on.
        double used = frame + (first ? height(LayoutBand::ReportHeader) : 0);
        // A detail band is at least 1 mm and lengths are bounded, so this is a small whole number.
        const int fit = detail > 0 ? std::max(1, int(std::floor((body - used) / detail))) : 0;
        // Once the records are used up this is 0, and the page holds summary slots, the report
        // footer or both.
        span.rowCount = std::min(total - row, newPage ? 1 : fit);
        row += span.rowCount;
        used += span.rowCount * detail;
        // Summaries start only after the last record, on the same page if there is room. firstSlot
        // is true for the first slot tried on each page.
        for (bool firstSlot = true; row >= total && next < sequence.size(); firstSlot = false) {
            const SummarySlot& slot = sequence[next];
            const SummarySection& section = layout_.summaries[size_t(slot.section)];
            const double header = section.band(SummarySection::Header).height;
            double needed = slotHeight(slot);
            // A section's header stays with its first row; rows that go on over a page get it again.
            const bool opensSection = slot.part == SummarySection::Header && next + 1 < sequence.size() &&
                                      sequence[next + 1].part == SummarySection::Row;
            // With 10 mm left, a header of 8 mm and a row of 6 mm need 14 mm, so both move to the
            // next page.
            if (opensSection)
                needed += slotHeight(sequence[next + 1]);
            // Group 0 needs no repeat, because its section's header was placed together with it. A
            // later group at the top of a page continues a section begun earlier.
            const bool repeatHeader = firstSlot && slot.part == SummarySection::Row && slot.group > 0 &&
                                      section.band(SummarySection::Header).present;
            if (repeatHeader)
                needed += header;
            // `next` is not advanced, so this slot is the first one tried on the following page.
            if (used + needed > body)
                break;
            if (repeatHeader) {
                // This header is an extra that is not in the sequence, so it does not advance
                // `next`.
                span.summary.push_back({slot.section, SummarySection::Header, -1});
                used += header;
            }
            span.summary.push_back(slot);
            used += slotHeight(slot);
            ++next;
        }
        // If the footer does not fit below the last content, the loop makes one more page for it.
        if (row >= total && next >= sequence.size() && used + height(LayoutBand::ReportFooter) <= body)
            span.reportFooter = true;
        pages_.push_back(span);
        first = false;
        if (span.reportFooter)
            break;
    }
}

// Lists the summary bands in printing order. A section with a header, two groups and a footer
// gives Header -1, Row 0, Row 1, Footer -1, where -1 stands for no group and selects the totals.
std::vector<ReportDocument::SummarySlot> ReportDocument::summarySequence() const {
    std::vector<SummarySlot> sequence;
    for (size_t s = 0; s < layout_.summaries.size(); ++s) {
        const SummarySection& section = layout_.summaries[s];
        if (section.band(SummarySection::Header).present)
            sequence.push_back({int(s), SummarySection::Header, -1});
        for (size_t g = 0; g < rows_.summaries()[s].groups.size(); ++g)
            sequence.push_back({int(s), SummarySection::Row, int(g)});
        if (section.band(SummarySection::Footer).present)
            sequence.push_back({int(s), SummarySection::Footer, -1});
    }
    return sequence;
}

// page() advances by the height of the same band, so what is measured here matches what is drawn.
double ReportDocument::slotHeight(const SummarySlot& slot) const {
    return layout_.summaries[size_t(slot.section)].band(slot.part).height;
}

QString ReportDocument::fieldText(const LayoutElement& element, int row, const ReportRows::Reader& reader) const {
    if (row < 0)
        return {};
    return formatted(element.format, reader.value(row, element.field));
}

// A group's slot shows that group's counts, a header or footer the totals. A Group element needs a
// row's slot, since -1 names no group to take the value from.
QString ReportDocument::summaryText(const LayoutElement& element, const SummarySlot& slot) const {
    const SummaryFigures& figures = rows_.summaries()[size_t(slot.section)];
    const std::vector<qint64>& counts = slot.group >= 0 ? figures.groups[size_t(slot.group)].counts : figures.totals;
    switch (element.kind) {
    case LayoutElement::Kind::Group: {
        const QString& value = figures.groups[size_t(slot.group)].value;
        return value.isEmpty() ? SummaryText::emptyGroup() : formatted(element.format, value);
    }
    case LayoutElement::Kind::Count:
        return SummaryText::count(counts[size_t(element.measure)]);
    case LayoutElement::Kind::Percent:
        return SummaryText::percent(SummaryFigures::share(counts, element.measure));
    default:
        return {};
    }
}

// Changes just the width, so the bar grows from the element's left edge. With an element 80 mm
// wide, a count of 15 and a largest group of 60, the bar is 80 * 0.25 = 20 mm long.
void ReportDocument::placeBar(PageItem& item, const LayoutElement& element, const SummarySlot& slot) const {
    const SummaryFigures& figures = rows_.summaries()[size_t(slot.section)];
    const std::vector<qint64>& counts = slot.group >= 0 ? figures.groups[size_t(slot.group)].counts : figures.totals;
    double fraction = 0;
    if (element.percentScale) {
        fraction = SummaryFigures::share(counts, element.measure);
    } else {
        // Counting bars of the rows share one scale, the largest group; in a header or footer, all records.
        const qint64 scale = slot.group >= 0 ? figures.largestGroup : figures.totals[0];
        // Without records the scale is 0, and the bar gets no length instead of a division by
        // zero.
        fraction = scale > 0 ? double(counts[size_t(element.measure)]) / double(scale) : 0;
    }
    item.rect.setWidth(element.rect.width() * std::clamp(fraction, 0.0, 1.0));
}

QString ReportDocument::formatted(LayoutElement::Format format, QStringView stored) {
    switch (format) {
    case LayoutElement::Format::Plain:
        return stored.toString();
    case LayoutElement::Format::Date:
        return displayDate(stored);
    case LayoutElement::Format::LongDate: {
        // A stored text that cannot be read as a date is printed as it stands, so the reader still
        // sees what the record holds.
        const QDate date = FieldText::parseStoredDate(stored.toString());
        return date.isValid() ? indonesianDate(date) : stored.toString();
    }
    case LayoutElement::Format::Verdict:
    case LayoutElement::Format::YesNo: {
        // As the grid and the formula read it: 1, -1 and "True" alike.
        const bool value = FieldText::parseStoredBoolean(stored.toString());
        if (format == LayoutElement::Format::Verdict)
            return FieldText::verdictText(value);
        return value ? QStringLiteral("Ya") : QStringLiteral("Tidak");
    }
    }
    return {};
}

QString ReportDocument::fillIn(const QString& text, int row, int pageIndex) const {
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString result = text;
    // The closing percent sign is part of the match, so this does not touch %PAGES%.
    result.replace(QLatin1String("%PAGE%"), QString::number(pageIndex + 1));
    result.replace(QLatin1String("%PAGES%"), QString::number(pageCount()));
    result.replace(QLatin1String("%COUNT%"), QLocale(QLocale::Indonesian).toString(recordCount()));
    result.replace(QLatin1String("%DATE%"), indonesianDate(printedAt_.date()));
    result.replace(QLatin1String("%TIME%"), printedAt_.time().toString(QStringLiteral("HH:mm")));
    // Rows count from 0 and print from 1; a band without a record has row -1 and prints nothing
    // here.
    result.replace(QLatin1String("%ROW%"), row >= 0 ? QString::number(row + 1) : QString());
    // The caller's values come last, so a %PAGE% inside a value stays as written, and a value
    // named like a built-in placeholder has no effect.
    for (const auto& [name, value] : values_)
        result.replace(QLatin1Char('%') + name + QLatin1Char('%'), value);
    return result;
}

// Appends the band's elements to the page, moved to their place. `top` is measured from the upper
// margin, `row` is -1 where there is no record, and `slot` is given for summary bands only.
void ReportDocument::placeBand(Page& page, const LayoutBand& band, double top, int row, int pageIndex,
                               const ReportRows::Reader& reader, const SummarySlot* slot) const {
    const QPointF origin(layout_.margins.left(), layout_.margins.top() + top);
    for (const auto& e : band.elements) {
        PageItem item;
        item.font = e.font;
        item.align = e.align;
        item.color = e.color;
        item.fill = e.fill;
        item.penWidth = e.penWidth;
        item.fit = e.fit;
        switch (e.kind) {
        case LayoutElement::Kind::Text:
        case LayoutElement::Kind::Field:
            item.kind = PageItem::Kind::Text;
            item.rect = e.rect.translated(origin);
            item.text =
                e.kind == LayoutElement::Kind::Text ? fillIn(e.text, row, pageIndex) : fieldText(e, row, reader);
            // Judged by the layout's text, because the placeholders are gone from item.text once
            // fillIn has replaced them.
            item.whole = e.kind == LayoutElement::Kind::Text && holdsANumber(e.text);
            break;
        case LayoutElement::Kind::Line:
            item.kind = PageItem::Kind::Line;
            item.line = e.line.translated(origin);
            break;
        case LayoutElement::Kind::Box:
            item.kind = PageItem::Kind::Box;
            item.rect = e.rect.translated(origin);
            break;
        case LayoutElement::Kind::Group:
        case LayoutElement::Kind::Count:
        case LayoutElement::Kind::Percent:
            item.kind = PageItem::Kind::Text;
            item.rect = e.rect.translated(origin);
            item.text = slot ? summaryText(e, *slot) : QString();
            item.whole = e.kind != LayoutElement::Kind::Group;
            break;
        case LayoutElement::Kind::Bar:
            // A bar of the chart: a filled box as long as its share of the scale.
            item.kind = PageItem::Kind::Box;
            item.rect = e.rect.translated(origin);
            if (slot)
                placeBar(item, e, *slot);
            // Goes on to the next element without reaching push_back, so a bar of no length leaves
            // no box on the page.
            if (item.rect.width() <= 0)
                continue;
            break;
        case LayoutElement::Kind::Code:
            item.kind = PageItem::Kind::Code;
            item.rect = e.rect.translated(origin);
            // The code carries the value as stored, without the element's format.
            item.text = row >= 0 ? reader.value(row, e.field).toString() : QString();
            break;
        case LayoutElement::Kind::Image: {
            const auto image = images_.find(&e);
            if (image == images_.end())
                continue;
            item.kind = PageItem::Kind::Image;
            item.rect = e.rect.translated(origin);
            item.image = image->second;
            break;
        }
        }
        page.items.push_back(std::move(item));
    }
}

// Builds one page from its span without changing the document; the text read along the way is kept
// in `reader`. An index out of range gives an empty page of the right size.
Page ReportDocument::page(int index, const ReportRows::Reader& reader) const {
    Page page;
    page.size = layout_.pageSize;
    if (index < 0 || index >= pageCount())
        return page;
    const PageSpan& span = pages_[index];
    auto band = [&](LayoutBand::Kind kind) -> const LayoutBand& { return layout_.band(kind); };
    double y = 0;
    // The page header shows the page's first record (the proof's NIP), the footers its last one.
    const int firstRow = span.rowCount > 0 ? span.firstRow : -1;
    // After 40 records, a page with only summaries has firstRow 40 and rowCount 0, so lastRow is
    // 39: its footers still show the last record and the detail loop below does not run. Without
    // records it is -1.
    const int lastRow = span.firstRow + span.rowCount - 1;
    if (span.reportHeader) {
        placeBand(page, band(LayoutBand::ReportHeader), y, firstRow, index, reader);
        y += band(LayoutBand::ReportHeader).height;
    }
    placeBand(page, band(LayoutBand::PageHeader), y, firstRow, index, reader);
    y += band(LayoutBand::PageHeader).height;
    for (int r = span.firstRow; r <= lastRow; ++r) {
        placeBand(page, band(LayoutBand::Detail), y, r, index, reader);
        y += band(LayoutBand::Detail).height;
    }
    for (const SummarySlot& slot : span.summary) {
        const LayoutBand& summaryBand = layout_.summaries[size_t(slot.section)].band(slot.part);
        // %ROW% in a group's row is the group's running number.
        placeBand(page, summaryBand, y, slot.group, index, reader, &slot);
        y += summaryBand.height;
    }
    if (span.reportFooter)
        placeBand(page, band(LayoutBand::ReportFooter), y, lastRow, index, reader);
    // Placed from the bottom of the body, not at `y`, so it stands at the same height on full and
    // partly filled pages.
    placeBand(page, band(LayoutBand::PageFooter), layout_.bodySize().height() - band(LayoutBand::PageFooter).height,
              lastRow, index, reader);
    return page;
}

ReportDocument buildReport(const QString& layoutPath, const std::optional<QString>& formula, const DataSource& data,
                           const QDateTime& printedAt, const ReportProgress& progress) {
    ReportLayout layout = ReportLayout::load(layoutPath);
    // A formula that is given replaces the layout's own selection even when it is empty; only a
    // missing one falls back to it.
    const QString text = formula.value_or(layout.selection);
    SelectionFormula selection = [&] {
        try {
            return SelectionFormula::compile(text, *layout.table);
        } catch (const FormulaError& error) {
            // A formula too long for a message box is shown by its start; the position points into it.
            constexpr qsizetype shownLength = 200;
            const QString shown =
                text.size() <= shownLength
                    ? text
                    : QStringLiteral("%1… (%2 karakter)")
                          .arg(text.left(shownLength), QLocale(QLocale::Indonesian).toString(text.size()));
            // The texts are passed in one arg() call, so a "%1" or "%2" inside the formula is not
            // taken for a place to fill.
            throw EngineError(QStringLiteral("%1\nRumus: %2\nLaporan: %3")
                                  .arg(error.text(), shown, QDir::toNativeSeparators(layoutPath)));
        }
    }();
    // Must come before the layout is moved into the document below.
    ReportRows rows = readRows(layout, selection, data, progress);
    try {
        return ReportDocument(std::move(layout), std::move(rows), printedAt);
    } catch (const EngineError& error) {
        throw EngineError(QStringLiteral("%1\nLaporan: %2").arg(error.text(), QDir::toNativeSeparators(layoutPath)));
    }
}
