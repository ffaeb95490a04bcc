/*
 * Turns the text of a report layout into a ReportLayout. load() reads the bytes and hands the
 * decoded text to parse(), which splits each line into words and feeds them to one LayoutParser
 * that writes straight into the layout. The parser is a small state machine: lines are settings
 * until a band opens, then they are elements of that band, and finish() checks the whole once the
 * last line is in. Problems travel as LineError and leave as EngineError with the file's name and,
 * where one applies, the line number. The remaining functions list the fields a layout needs,
 * share measures between summary elements and wrap text.
 */
#include "ReportLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct Word {
    QString text;
    // Counted from 1 at the start of the string given to splitWords(), for use in messages.
    int column;
};

// Carries only the description of the problem. The code that throws it knows neither file nor
// line; ReportLayout::parse() catches it and adds both, so it must not be thrown outside that try
// block.
class LineError {
public:
    explicit LineError(QString what) : what(std::move(what)) {}
    QString what;
};

// Splits a line into words; "..." quotes a part of a word (key="a b" is one word) with "" for a quote.
std::vector<Word> splitWords(const QString& line) {
    std::vector<Word> words;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && line[i].isSpace())
            ++i;
        if (i >= n)
            break;
        // The column is taken before the word is read, so an unclosed quote is reported where its
        // word begins and not at the end of the line.
        Word word{{}, int(i) + 1};
        while (i < n && !line[i].isSpace()) {
            // A quote may open anywhere in a word and does not end it: the outer loop goes on
            // until a space outside quotes. A pair of quotes with nothing between them still
            // yields a word, an empty one, which counts towards the number of words a line must
            // have.
            if (line[i] == QLatin1Char('"')) {
                ++i;
                for (;;) {
                    if (i >= n)
                        throw LineError(
                            QStringLiteral("teks pada kolom %1 tidak ditutup dengan tanda kutip").arg(word.column));
                    if (line[i] == QLatin1Char('"')) {
                        // Two quotes in a row inside a quoted part stand for one: "a""b" gives
                        // a"b. The look ahead needs the bounds check because the closing quote may
                        // be the last character of the line.
                        if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                            word.text += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    word.text += line[i++];
                }
            } else {
                word.text += line[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

// The range a number of the layout may take; "nan", "inf" and the like are refused with the rest.
struct Range {
    // Both bounds are inclusive, and the unit appears only in the error message.
    double least;
    double most;
    const char* unit;
};
// Zero is allowed but nothing below it, so coordinates, sizes, margins and band heights read with
// this default range cannot be negative.
constexpr Range lengthRange{0, LayoutLimits::maxLength, "mm"};
constexpr Range paperRange{LayoutLimits::minPaper, LayoutLimits::maxLength, "mm"};
constexpr Range fontRange{LayoutLimits::minFontSize, LayoutLimits::maxFontSize, "poin"};
constexpr Range penRange{0, LayoutLimits::maxPenWidth, "mm"};

double number(const QString& text, const QString& what, const Range& range = lengthRange) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < range.least || value > range.most) {
        throw LineError(
            QStringLiteral("%1 harus berupa angka dari %2 sampai %3 %4, ternyata '%5'")
                .arg(what, QString::number(range.least), QString::number(range.most), QLatin1String(range.unit), text));
    }
    return value;
}

// Accepts what QColor::fromString knows, which includes colour names besides the #rrggbb form the
// message suggests.
QColor colour(const QString& text) {
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        throw LineError(QStringLiteral("warna '%1' tidak dikenal; tulis seperti #336699").arg(text));
    return c;
}

// Returns nothing for an unknown name instead of throwing, so that band() can list the summary
// bands in the same message.
std::optional<LayoutBand::Kind> bandKind(const QString& name) {
    // The position in this table becomes the enum value through the cast below, so the names must
    // stay in the order of LayoutBand::Kind. Swapping two of them would silently file elements
    // under the wrong band.
    static const std::array<const char*, LayoutBand::Count> names{"reportheader", "pageheader", "detail", "pagefooter",
                                                                  "reportfooter"};
    for (int i = 0; i < LayoutBand::Count; ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return LayoutBand::Kind(i);
    }
    return std::nullopt;
}

// Works as bandKind() does, and its table is likewise bound to the order of SummarySection::Part.
// An empty result here is no error: band() then tries the ordinary bands.
std::optional<SummarySection::Part> summaryPart(const QString& name) {
    static const std::array<const char*, SummarySection::PartCount> names{"summaryheader", "summaryrow",
                                                                          "summaryfooter"};
    for (int i = 0; i < SummarySection::PartCount; ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return SummarySection::Part(i);
    }
    return std::nullopt;
}

// Sizes are width by height in mm, upright; page() swaps the two for landscape.
QSizeF paperSize(const QString& name) {
    static const std::array<std::pair<const char*, QSizeF>, 5> papers{{{"A4", {210, 297}},
                                                                       {"A5", {148, 210}},
                                                                       {"F4", {215, 330}},
                                                                       {"Letter", {215.9, 279.4}},
                                                                       {"Legal", {215.9, 355.6}}}};
    for (const auto& [paper, size] : papers) {
        if (name.compare(QLatin1String(paper), Qt::CaseInsensitive) == 0)
            return size;
    }
    throw LineError(
        QStringLiteral("ukuran kertas '%1' tidak dikenal (A4, A5, F4, Letter, Legal, atau lebar tinggi)").arg(name));
}

// Keeps the position in the file between lines: current_ is the open band, section_ and part_ tell
// whether it belongs to a summary. Call line() for each line in file order, then finish() once.
// The layout passed in must outlive the parser, and after an exception it is left half filled.
class LayoutParser {
public:
    explicit LayoutParser(ReportLayout& layout) : layout_(layout) {}

    // Needs at least one word, which parse() ensures by skipping blank lines. "band" and "summary"
    // are looked at first because they are valid in either state and change it; other keywords are
    // read as elements while a band is open and as settings otherwise.
    void line(const std::vector<Word>& words) {
        const QString keyword = words[0].text.toLower();
        if (keyword == QLatin1String("band"))
            return band(words);
        if (keyword == QLatin1String("summary"))
            return summary(words);
        if (current_)
            return element(keyword, words);
        setting(keyword, words);
    }

    // Checks what cannot be judged line by line, since bands may come in any order and the page
    // size may be followed by other settings. The table comes first, then the body, because the
    // height checks compare with the body.
    void finish() {
        if (!layout_.table)
            throw LineError(QStringLiteral("tidak ada baris 'table' yang menyebut tabel yang dibaca laporan"));
        // A layout with summaries alone is complete; only one with neither a detail band nor a
        // summary is refused.
        const bool detail = layout_.band(LayoutBand::Detail).present;
        if (!detail && layout_.summaries.empty())
            throw LineError(QStringLiteral("tidak ada band detail"));
        const QSizeF body = layout_.bodySize();
        if (body.width() <= 0 || body.height() <= 0)
            throw LineError(QStringLiteral("margin lebih besar daripada kertas"));
        auto height = [&](LayoutBand::Kind kind) { return layout_.band(kind).height; };
        // The page header and footer take their height from the body of a page, so they are
        // counted in each of the checks below.
        const double pageFrame = height(LayoutBand::PageHeader) + height(LayoutBand::PageFooter);
        const auto tooTall = [&] {
            return LineError(QStringLiteral("band-band laporan tidak muat dalam satu halaman (tinggi isi %1 mm)")
                                 .arg(body.height()));
        };
        // The report header must fit with one detail on the same page, and the report footer must
        // fit on a page without a detail. With a body of 277 mm, a frame of 30, a report header of
        // 40 and a detail of 8 make 78 and pass; a report footer of 250 makes 280 and is refused.
        // The small tolerance keeps rounding in the sums from refusing bands that fill the page
        // exactly.
        if (pageFrame + height(LayoutBand::ReportHeader) + height(LayoutBand::Detail) > body.height() + 1e-6 ||
            pageFrame + height(LayoutBand::ReportFooter) > body.height() + 1e-6)
            throw tooTall();
        for (const SummarySection& section : layout_.summaries) {
            // The row is the one band a section must have; its header and footer may be left out.
            const LayoutBand& row = section.band(SummarySection::Row);
            if (!row.present || row.height <= 0)
                throw LineError(QStringLiteral("summary %1 memerlukan band summaryrow yang lebih tinggi dari 0 mm")
                                    .arg(section.title));
            // A section's header always stands with a row under it; a page holds at least that, or its footer.
            if (pageFrame + section.band(SummarySection::Header).height + row.height > body.height() + 1e-6 ||
                pageFrame + section.band(SummarySection::Footer).height > body.height() + 1e-6)
                throw tooTall();
        }
    }

private:
    // The count includes the keyword itself: margins with its four numbers is 5 words. The methods
    // index into words without further checks, so this must run before they touch words[1] and
    // beyond.
    void expectCount(const std::vector<Word>& words, size_t count, const QString& form) {
        if (words.size() != count)
            throw LineError(QStringLiteral("bentuknya: %1").arg(form));
    }

    // Handles the lines outside a band. A setting given twice is not an error, the later one
    // replaces the earlier. An element keyword that comes before a band also ends here and is
    // reported as unknown.
    void setting(const QString& keyword, const std::vector<Word>& words) {
        if (keyword == QLatin1String("report")) {
            expectCount(words, 2, QStringLiteral("report \"Judul laporan\""));
            layout_.title = words[1].text;
        } else if (keyword == QLatin1String("table")) {
            expectCount(words, 2, QStringLiteral("table NamaTabel"));
            // Fields are looked up in this table as their lines are read, so this line has to
            // precede the first summary, field, qr or group.
            layout_.table = Schema::table(words[1].text);
            if (!layout_.table)
                throw LineError(QStringLiteral("tabel '%1' tidak ada (Tdnp, Tspp, Tmateri, Tunit)").arg(words[1].text));
        } else if (keyword == QLatin1String("database")) {
            // Layouts written before the database became a setting name its file; it is read by the
            // setting all the same, so the three reports always show the windows' data.
            expectCount(words, 2, QStringLiteral("database \"DIKLAT.mdb\""));
        } else if (keyword == QLatin1String("page")) {
            page(words);
        } else if (keyword == QLatin1String("margins")) {
            expectCount(words, 5, QStringLiteral("margins kiri atas kanan bawah"));
            // The order in the file, left, top, right, bottom, is the order of the QMarginsF
            // constructor.
            layout_.margins = QMarginsF(number(words[1].text, QStringLiteral("margin kiri")),
                                        number(words[2].text, QStringLiteral("margin atas")),
                                        number(words[3].text, QStringLiteral("margin kanan")),
                                        number(words[4].text, QStringLiteral("margin bawah")));
        } else if (keyword == QLatin1String("selection")) {
            expectCount(words, 2, QStringLiteral("selection \"rumus\""));
            layout_.selection = words[1].text;
        } else if (keyword == QLatin1String("font")) {
            expectCount(words, 3, QStringLiteral("font \"Nama huruf\" ukuran"));
            // element() copies this font when an element is created, so a font line affects the
            // elements after it and leaves earlier ones as they are.
            layout_.font.family = words[1].text;
            layout_.font.size = number(words[2].text, QStringLiteral("ukuran huruf"), fontRange);
        } else {
            throw LineError(QStringLiteral("kata '%1' tidak dikenal di bagian awal berkas").arg(words[0].text));
        }
    }

    // Takes either a paper name with an optional orientation or two numbers. "page A5 landscape"
    // gives 210 by 148; "page A5" alone stays upright at 148 by 210.
    void page(const std::vector<Word>& words) {
        if (words.size() < 2 || words.size() > 3)
            throw LineError(QStringLiteral("bentuknya: page A4 portrait|landscape, atau page lebar tinggi"));
        bool isNumber = false;
        // Only decides which of the two forms is meant; the value is read again by number(), which
        // checks the range.
        words[1].text.toDouble(&isNumber);
        if (isNumber) {
            // The first check lets two words through for a bare paper name, but a width needs its
            // height.
            expectCount(words, 3, QStringLiteral("page lebar tinggi"));
            layout_.pageSize = {number(words[1].text, QStringLiteral("lebar kertas"), paperRange),
                                number(words[2].text, QStringLiteral("tinggi kertas"), paperRange)};
            return;
        }
        QSizeF size = paperSize(words[1].text);
        if (words.size() == 3) {
            const QString orientation = words[2].text.toLower();
            if (orientation == QLatin1String("landscape"))
                size.transpose();
            else if (orientation != QLatin1String("portrait"))
                throw LineError(
                    QStringLiteral("arah kertas '%1' tidak dikenal (portrait, landscape)").arg(words[2].text));
        }
        layout_.pageSize = size;
    }

    // Opens a band, so that the lines after it are read as its elements. The name decides between
    // a band of the report and one of the latest summary section.
    void band(const std::vector<Word>& words) {
        if (words.size() < 3 || words.size() > 4)
            throw LineError(QStringLiteral("bentuknya: band nama tinggi [newpage]"));
        // Leaves the summary before the name is known. Otherwise a report band after a summary
        // band would still count as part of the section and refuse field and qr.
        section_ = nullptr;
        if (const auto part = summaryPart(words[1].text))
            return summaryBand(*part, words);
        const auto kind = bandKind(words[1].text);
        if (!kind)
            throw LineError(QStringLiteral("band '%1' tidak dikenal (reportheader, pageheader, detail, pagefooter, "
                                           "reportfooter, summaryheader, summaryrow, summaryfooter)")
                                .arg(words[1].text));
        LayoutBand& band = layout_.bands[*kind];
        // A second band of the same kind would add its elements to the first and overwrite its
        // height, so each kind may appear once.
        if (band.present)
            throw LineError(QStringLiteral("band %1 sudah ada").arg(words[1].text));
        band.present = true;
        band.height = number(words[2].text, QStringLiteral("tinggi band"));
        // The detail band repeats for each record; the least height bounds how many can fall on
        // one page.
        if (*kind == LayoutBand::Detail && band.height < LayoutLimits::minDetailHeight) {
            throw LineError(QStringLiteral("band detail harus setinggi %1 mm atau lebih, ternyata '%2'")
                                .arg(LayoutLimits::minDetailHeight)
                                .arg(words[2].text));
        }
        if (words.size() == 4) {
            // One message covers both cases, a word other than newpage and newpage on a band other
            // than detail.
            if (words[3].text.compare(QLatin1String("newpage"), Qt::CaseInsensitive) != 0 ||
                *kind != LayoutBand::Detail)
                throw LineError(
                    QStringLiteral("'%1' tidak dikenal; hanya band detail boleh diberi newpage").arg(words[3].text));
            band.newPage = true;
        }
        current_ = &band;
    }

    // summary Tabel.Field ["Judul"]: a new summary section, grouped by the field's values.
    void summary(const std::vector<Word>& words) {
        if (words.size() < 2 || words.size() > 3)
            throw LineError(QStringLiteral("bentuknya: summary Tabel.Field [\"Judul\"]"));
        SummarySection section;
        // Resolved at once, which makes a missing table or an unknown field an error of this very
        // line.
        section.field = fieldIndex(words[1].text);
        section.title = words.size() == 3 ? words[2].text : QLatin1String(layout_.table->fields[section.field].name);
        // Measure 0 is the one without formula or selection, standing for all records of the
        // group. measureOf() finds it for a count or bar without where, so it must be there before
        // the first element is read.
        section.measures.push_back({});
        layout_.summaries.push_back(std::move(section));
        // Both pointers are dropped because adding a section may move the earlier ones, and
        // because the new section has no open band yet. Until a band line follows, lines are
        // settings again; a font line here changes the default for the elements that come after
        // it.
        current_ = nullptr;
        section_ = nullptr;
    }

    // Adds the band to the section of the last summary line, so a section's bands must follow its
    // own summary line and precede the next one. There is no newpage here, hence exactly three
    // words.
    void summaryBand(SummarySection::Part part, const std::vector<Word>& words) {
        if (layout_.summaries.empty())
            throw LineError(QStringLiteral("band %1 harus didahului baris summary Tabel.Field").arg(words[1].text));
        if (words.size() != 3)
            throw LineError(QStringLiteral("bentuknya: band %1 tinggi").arg(words[1].text));
        SummarySection& section = layout_.summaries.back();
        LayoutBand& band = section.bands[part];
        if (band.present)
            throw LineError(QStringLiteral("band %1 sudah ada untuk summary ini").arg(words[1].text));
        band.present = true;
        band.height = number(words[2].text, QStringLiteral("tinggi band"));
        // A summary row repeats for every group, as a detail band for every record.
        if (part == SummarySection::Row && band.height < LayoutLimits::minDetailHeight) {
            throw LineError(QStringLiteral("band summaryrow harus setinggi %1 mm atau lebih, ternyata '%2'")
                                .arg(LayoutLimits::minDetailHeight)
                                .arg(words[2].text));
        }
        // These three are set together once the band is accepted: current_ receives the elements,
        // section_ allows the summary elements and where=, and part_ tells where group may stand.
        current_ = &band;
        section_ = &section;
        part_ = part;
    }

    // Reads words 1 to 4 as x, y, width and height. The caller must have checked that there are at
    // least five words.
    QRectF rect(const std::vector<Word>& words) {
        return {number(words[1].text, QStringLiteral("x")), number(words[2].text, QStringLiteral("y")),
                number(words[3].text, QStringLiteral("lebar")), number(words[4].text, QStringLiteral("tinggi"))};
    }

    // Builds one element in a fixed order: shape and content by keyword, then the options, then
    // for a summary band the measure and default name. It joins the band only at the end, so a
    // line that fails adds nothing. current_ is set here, as line() comes here only while a band
    // is open.
    void element(const QString& keyword, const std::vector<Word>& words) {
        LayoutElement e;
        // Starts from the default font; the options size, font, bold and italic then change this
        // copy alone.
        e.font = layout_.font;
        size_t optionsFrom = 0;
        if (keyword == QLatin1String("text") || keyword == QLatin1String("field")) {
            if (words.size() < 6)
                throw LineError(keyword == QLatin1String("text")
                                    ? QStringLiteral("bentuknya: text x y lebar tinggi \"teks\" [pilihan]")
                                    : QStringLiteral("bentuknya: field x y lebar tinggi Tabel.Field [pilihan]"));
            e.rect = rect(words);
            if (keyword == QLatin1String("text")) {
                e.kind = LayoutElement::Kind::Text;
                e.text = words[5].text;
            } else {
                e.kind = LayoutElement::Kind::Field;
                fieldReference(e, words[5].text);
            }
            optionsFrom = 6;
        } else if (keyword == QLatin1String("line")) {
            if (words.size() < 5)
                throw LineError(QStringLiteral("bentuknya: line x1 y1 x2 y2 [width=mm] [color=#rrggbb]"));
            e.kind = LayoutElement::Kind::Line;
            e.line = QLineF(number(words[1].text, QStringLiteral("x1")), number(words[2].text, QStringLiteral("y1")),
                            number(words[3].text, QStringLiteral("x2")), number(words[4].text, QStringLiteral("y2")));
            optionsFrom = 5;
        } else if (keyword == QLatin1String("box")) {
            if (words.size() < 5)
                throw LineError(
                    QStringLiteral("bentuknya: box x y lebar tinggi [width=mm] [color=#rrggbb] [fill=#rrggbb]"));
            e.kind = LayoutElement::Kind::Box;
            e.rect = rect(words);
            optionsFrom = 5;
        } else if (keyword == QLatin1String("qr") || keyword == QLatin1String("image")) {
            if (words.size() < 6)
                throw LineError(keyword == QLatin1String("qr")
                                    ? QStringLiteral("bentuknya: qr x y lebar tinggi Tabel.Field [color=#rrggbb]")
                                    : QStringLiteral("bentuknya: image x y lebar tinggi \"berkas\""));
            e.rect = rect(words);
            if (keyword == QLatin1String("qr")) {
                e.kind = LayoutElement::Kind::Code;
                fieldReference(e, words[5].text);
            } else {
                e.kind = LayoutElement::Kind::Image;
                e.text = words[5].text;
            }
            optionsFrom = 6;
        } else if (const auto kind = summaryElement(keyword)) {
            // Checks the word count itself, since the branch has not done so. These elements have
            // no content word, so their options start at word 5, right after the rectangle.
            summaryElementStart(e, *kind, words);
            optionsFrom = 5;
        } else {
            throw LineError(QStringLiteral("unsur '%1' tidak dikenal (text, field, line, box, qr, image, group, "
                                           "count, percent, bar, band)")
                                .arg(words[0].text));
        }
        // A summary row stands for a group of records, not for one record whose field could be
        // printed.
        if ((e.kind == LayoutElement::Kind::Field || e.kind == LayoutElement::Kind::Code) && section_)
            throw LineError(QStringLiteral("%1 tidak dapat dipakai dalam band summary; pakai group, count atau "
                                           "percent")
                                .arg(words[0].text));
        // Held back from option() because it is compiled only after all options are read, when the
        // kind and any explicit name are settled.
        QString where;
        for (size_t i = optionsFrom; i < words.size(); ++i) {
            // Only the prefix is compared without regard to case; the formula after its six
            // characters is kept as written. Outside a summary band the word goes on to option(),
            // which refuses it as unknown.
            if (section_ && words[i].text.startsWith(QLatin1String("where="), Qt::CaseInsensitive))
                where = words[i].text.mid(6);
            else
                option(e, words[i].text);
        }
        if (section_)
            finishSummaryElement(e, where);
        current_->elements.push_back(std::move(e));
    }

    static std::optional<LayoutElement::Kind> summaryElement(const QString& keyword) {
        if (keyword == QLatin1String("group"))
            return LayoutElement::Kind::Group;
        if (keyword == QLatin1String("count"))
            return LayoutElement::Kind::Count;
        if (keyword == QLatin1String("percent"))
            return LayoutElement::Kind::Percent;
        if (keyword == QLatin1String("bar"))
            return LayoutElement::Kind::Bar;
        return std::nullopt;
    }

    // Sets the defaults of the summary elements, and must run before the options so that format=,
    // width= and fill= can override them.
    void summaryElementStart(LayoutElement& e, LayoutElement::Kind kind, const std::vector<Word>& words) {
        if (!section_)
            throw LineError(QStringLiteral("%1 hanya dapat dipakai dalam band summaryheader, summaryrow atau "
                                           "summaryfooter")
                                .arg(words[0].text));
        if (words.size() < 5)
            throw LineError(QStringLiteral("bentuknya: %1 x y lebar tinggi [pilihan]").arg(words[0].text));
        // Only a row belongs to a single group whose value can be shown; the header and footer
        // stand for the section as a whole.
        if (kind == LayoutElement::Kind::Group && part_ != SummarySection::Row)
            throw LineError(QStringLiteral("group hanya dapat dipakai dalam band summaryrow"));
        e.kind = kind;
        e.rect = rect(words);
        if (kind == LayoutElement::Kind::Group) {
            // The group element names no field of its own: it shows the field its section is
            // grouped by.
            e.field = section_->field;
            e.format = formatOf(layout_.table->fields[e.field].kind);
        } else if (kind == LayoutElement::Kind::Bar) {
            e.penWidth = 0;
            e.fill = QColor(0x4f, 0x81, 0xbd);
        }
    }

    // Runs after the options. It turns where into a measure index and gives group, count and
    // percent a name if name= did not.
    void finishSummaryElement(LayoutElement& e, const QString& where) {
        const bool counting = e.kind == LayoutElement::Kind::Count || e.kind == LayoutElement::Kind::Percent ||
                              e.kind == LayoutElement::Kind::Bar;
        // Text, line, box, image and group have no number to restrict, so a where on them is
        // refused rather than ignored.
        if (!where.isEmpty() && !counting)
            throw LineError(QStringLiteral("where hanya untuk count, percent dan bar"));
        // Without a formula the share would be the whole group in each row.
        if (e.kind == LayoutElement::Kind::Percent && where.isEmpty())
            throw LineError(QStringLiteral("percent memerlukan where=\"rumus\": bagian data grup yang dipilih "
                                           "rumus itu"));
        if (counting) {
            // FormulaError is not caught by parse(); turning it into a LineError here gives the
            // message its file and line number.
            try {
                e.measure = section_->measureOf(where, *layout_.table);
            } catch (const FormulaError& error) {
                throw LineError(QStringLiteral("rumus where salah: %1").arg(error.text()));
            }
        }
        // An explicit name= is kept. For a percent the formula cannot be empty here, because the
        // check above has refused that; a bar stays without a name.
        if (e.name.isEmpty()) {
            if (e.kind == LayoutElement::Kind::Group)
                e.name = QLatin1String(layout_.table->fields[e.field].name);
            else if (e.kind == LayoutElement::Kind::Count)
                e.name = where.isEmpty() ? QStringLiteral("Jumlah") : where;
            else if (e.kind == LayoutElement::Kind::Percent)
                e.name = QStringLiteral("Persentase ") + where;
        }
    }

    // Only the default: a field or group may still choose another with format=.
    static LayoutElement::Format formatOf(FieldKind kind) {
        return kind == FieldKind::Date      ? LayoutElement::Format::Date
               : kind == FieldKind::Boolean ? LayoutElement::Format::YesNo
                                            : LayoutElement::Format::Plain;
    }

    // Accepts Table.Field with or without braces and returns the index in the layout's table. The
    // table part must match the name of that table exactly, so a field of another table is refused
    // even if its own name exists here.
    int fieldIndex(QString reference) {
        if (reference.startsWith(QLatin1Char('{')) && reference.endsWith(QLatin1Char('}')))
            reference = reference.mid(1, reference.size() - 2);
        if (!layout_.table)
            throw LineError(QStringLiteral("baris 'table' harus ada sebelum field pertama"));
        // The first dot separates the parts: Tdnp.X splits at 4 into Tdnp and X. Without a dot, or
        // with nothing before it, the index stays -1 and ends in the error below, which lists the
        // valid fields.
        const qsizetype dot = reference.indexOf(QLatin1Char('.'));
        const int index = dot > 0 && reference.left(dot) == QLatin1String(layout_.table->name)
                              ? layout_.table->fieldIndex(reference.mid(dot + 1))
                              : -1;
        if (index < 0)
            throw LineError(QStringLiteral("field '%1' tidak dikenal; laporan ini membaca tabel %2 (%3)")
                                .arg(reference, QLatin1String(layout_.table->name),
                                     layout_.table->fieldNames().join(QStringLiteral(", "))));
        return index;
    }

    // Used by field and qr; the format follows the kind of the field until an option changes it.
    void fieldReference(LayoutElement& e, const QString& reference) {
        e.field = fieldIndex(reference);
        e.format = formatOf(layout_.table->fields[e.field].kind);
    }

    // Applies one key=value word or bare flag to the element. Each branch tests the kind together
    // with the key, so an option that exists but does not suit this element falls through to the
    // error at the end.
    void option(LayoutElement& e, const QString& word) {
        // Split at the first equals sign, so a value may contain more of them. The key is lowered
        // for comparison while the value keeps its case, which matters for font families and
        // names.
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? word : word.left(eq)).toLower();
        const QString value = eq < 0 ? QString() : word.mid(eq + 1);
        const bool textual = e.kind == LayoutElement::Kind::Text || e.kind == LayoutElement::Kind::Field ||
                             e.kind == LayoutElement::Kind::Group || e.kind == LayoutElement::Kind::Count ||
                             e.kind == LayoutElement::Kind::Percent;
        const bool filled = e.kind == LayoutElement::Kind::Box || e.kind == LayoutElement::Kind::Bar;
        // A flag must stand alone: bold is accepted, bold=1 is refused as unknown because eq is
        // not negative.
        if (textual && key == QLatin1String("bold") && eq < 0) {
            e.font.bold = true;
        } else if (textual && key == QLatin1String("italic") && eq < 0) {
            e.font.italic = true;
        } else if (textual && key == QLatin1String("size")) {
            e.font.size = number(value, QStringLiteral("size"), fontRange);
        } else if (textual && key == QLatin1String("font")) {
            e.font.family = value;
        } else if (textual && key == QLatin1String("align")) {
            const QString a = value.toLower();
            if (a == QLatin1String("left"))
                e.align = Qt::AlignLeft;
            else if (a == QLatin1String("center"))
                e.align = Qt::AlignHCenter;
            else if (a == QLatin1String("right"))
                e.align = Qt::AlignRight;
            else
                throw LineError(QStringLiteral("align '%1' tidak dikenal (left, center, right)").arg(value));
        } else if (textual && key == QLatin1String("fit")) {
            const QString f = value.toLower();
            if (f == QLatin1String("elide"))
                e.fit = TextFit::Elide;
            else if (f == QLatin1String("shrink"))
                e.fit = TextFit::Shrink;
            else if (f == QLatin1String("wrap"))
                e.fit = TextFit::Wrap;
            else
                throw LineError(QStringLiteral("fit '%1' tidak dikenal (elide, shrink, wrap)").arg(value));
        } else if (textual && e.kind != LayoutElement::Kind::Text && key == QLatin1String("name")) {
            e.name = value;
        } else if (e.kind == LayoutElement::Kind::Bar && key == QLatin1String("percent") && eq < 0) {
            // A bare flag of bar, unlike the percent element, which is a keyword at the start of a
            // line.
            e.percentScale = true;
        } else if ((e.kind == LayoutElement::Kind::Field || e.kind == LayoutElement::Kind::Group) &&
                   key == QLatin1String("format")) {
            const QString f = value.toLower();
            if (f == QLatin1String("verdict"))
                e.format = LayoutElement::Format::Verdict;
            else if (f == QLatin1String("date"))
                e.format = LayoutElement::Format::Date;
            else if (f == QLatin1String("yesno"))
                e.format = LayoutElement::Format::YesNo;
            else if (f == QLatin1String("longdate"))
                e.format = LayoutElement::Format::LongDate;
            else if (f == QLatin1String("text"))
                e.format = LayoutElement::Format::Plain;
            else
                throw LineError(
                    QStringLiteral("format '%1' tidak dikenal (text, date, longdate, verdict, yesno)").arg(value));
        } else if (key == QLatin1String("color") && e.kind != LayoutElement::Kind::Image) {
            e.color = colour(value);
        } else if (filled && key == QLatin1String("fill")) {
            e.fill = colour(value);
        } else if (!textual && key == QLatin1String("width")) {
            e.penWidth = number(value, QStringLiteral("width"), penRange);
        } else {
            throw LineError(QStringLiteral("pilihan '%1' tidak dikenal untuk unsur ini").arg(word));
        }
    }

    ReportLayout& layout_;
    // The open band, to which elements are added, or null while lines are read as settings. It
    // points into layout_, so it must be reset before a change that could move the bands.
    LayoutBand* current_ = nullptr;
    // The summary section whose band current_ is, or null.
    SummarySection* section_ = nullptr;
    // Has a meaning only while section_ is set; band() and summary() do not reset it.
    SummarySection::Part part_ = SummarySection::Row;
};

} // namespace

// The fields shown by the report's own bands, as text or as a code, each once and in ascending
// order of index. Summary sections are left out; summaryFields() covers them.
std::vector<int> ReportLayout::printedFields() const {
    std::vector<int> fields;
    for (const auto& band : bands) {
        for (const auto& e : band.elements) {
            if ((e.kind == LayoutElement::Kind::Field || e.kind == LayoutElement::Kind::Code) &&
                std::find(fields.begin(), fields.end(), e.field) == fields.end())
                fields.push_back(e.field);
        }
    }
    std::sort(fields.begin(), fields.end());
    return fields;
}

// The fields needed to build the summaries: the one each section is grouped by, and those its
// where formulas read. Formula fields count even if no element shows them, as the selection could
// not be evaluated without their values.
std::vector<int> ReportLayout::summaryFields() const {
    std::vector<int> fields;
    const auto add = [&fields](int field) {
        if (std::find(fields.begin(), fields.end(), field) == fields.end())
            fields.push_back(field);
    };
    for (const auto& section : summaries) {
        add(section.field);
        for (const auto& measure : section.measures) {
            // Null for a measure that takes all records, such as measure 0 of each section; it
            // reads no field.
            if (measure.selection) {
                for (int field : measure.selection->fields())
                    add(field);
            }
        }
    }
    std::sort(fields.begin(), fields.end());
    return fields;
}

// Elements with the same formula share one measure. With only the initial measure present, a count
// with formula A gets 1, a percent with the same A gets 1 too, and a bar with B gets 2. Measures
// are only appended, so an index handed out earlier stays valid.
int SummarySection::measureOf(const QString& formula, const TableSchema& table) {
    // Compared as text, so two spellings of the same condition get separate measures.
    for (size_t i = 0; i < measures.size(); ++i) {
        if (measures[i].formula == formula)
            return int(i);
    }
    // Compiled before the list is touched: if the formula is wrong, the exception leaves the
    // measures unchanged.
    auto selection = std::make_shared<const SelectionFormula>(SelectionFormula::compile(formula, table));
    // A formula that selects everything is stored without a selection, the same form as measure 0,
    // but keeps its text so the next search finds it.
    measures.push_back({formula, selection->selectsEverything() ? nullptr : std::move(selection)});
    return int(measures.size() - 1);
}

// Stops at the first error, so a layout is returned only when each line and the final check have
// passed. The name serves the messages alone; no file is opened here.
ReportLayout ReportLayout::parse(const QString& text, const QString& name) {
    ReportLayout layout;
    LayoutParser parser(layout);
    const QStringList lines = text.split(QLatin1Char('\n'));
    int lineNumber = 0;
    try {
        for (const QString& raw : lines) {
            // Counted before blank lines and comments are skipped, so the number matches what an
            // editor shows.
            ++lineNumber;
            // Trimming also removes the carriage return of files with Windows line ends. A #
            // starts a comment only at the beginning of the line, which leaves color=#336699
            // intact.
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            parser.line(splitWords(line));
        }
        // Zero marks errors of finish() as belonging to the file as a whole, so the handler below
        // leaves out the line number.
        lineNumber = 0;
        parser.finish();
    } catch (const LineError& error) {
        if (lineNumber > 0)
            throw EngineError(
                QStringLiteral("Berkas laporan %1, baris %2: %3.").arg(name).arg(lineNumber).arg(error.what));
        throw EngineError(QStringLiteral("Berkas laporan %1: %2.").arg(name, error.what));
    }
    return layout;
}

// Adds to parse() what needs a real file: separate messages for a missing and an unreadable file,
// and the folder of the layout.
ReportLayout ReportLayout::load(const QString& path) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    QFile file(path);
    if (!file.exists())
        throw EngineError(QStringLiteral("Berkas laporan %1 tidak ditemukan. Pasang tata letak bawaan dengan "
                                         "perintah diklat-admin reports.")
                              .arg(shown));
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Berkas laporan %1 tidak dapat dibaca: %2").arg(shown, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        throw EngineError(QStringLiteral("Berkas laporan %1 bukan berkas tata letak teks DIKLAT (mungkin berkas "
                                         "Crystal Reports dari program lama). Pindahkan berkas itu, lalu pasang "
                                         "tata letak bawaan dengan perintah diklat-admin reports.")
                              .arg(shown));
    ReportLayout layout = parse(QString::fromUtf8(bytes), shown);
    // parse() sees only text, so a layout obtained from it directly has no folder set by this
    // code.
    layout.folder = QFileInfo(path).absolutePath();
    return layout;
}

// Fills each line with as many words as fit. If widthOf counts characters and width is 10, "aaa
// bbb ccccc" becomes "aaa bbb" and "ccccc", as all three words would take 13. Empty or blank text
// gives an empty list.
QStringList TextFitting::wrapLines(const QString& text, const std::function<double(const QString&)>& widthOf,
                                   double width) {
    QStringList lines;
    QString line;
    // Only spaces separate words, and runs of them collapse into one in the result.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The first word of a line is taken whatever its width. A word wider than the line
        // therefore stands alone and sticks out, and no empty line is put before it.
        if (line.isEmpty() || widthOf(longer) <= width) {
            line = longer;
        } else {
            lines << line;
            line = word;
        }
    }
    // The loop stores a line only when the next word starts a new one, so the last line is still
    // pending here.
    if (!line.isEmpty())
        lines << line;
    return lines;
}
