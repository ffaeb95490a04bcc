/*
 * Reads an Excel workbook out of its ZIP archive with expat. load() runs at construction and takes
 * in the sheet list, the relations, the styles and the shared strings; readRows() then parses one
 * sheet and hands over its rows, looking up texts and date styles in the Context that load()
 * filled. Each kind of part has its own XmlPart subclass. A handler that refuses content or is
 * told to end early throws StopParsing, which XmlPart carries past expat and the callers turn into
 * an ImportError or a quiet end. contextOf() and readSheetMarkup() run the same parsers on markup
 * already in memory.
 */
#include "XlsxReader.h"

#include "ImportError.h"
#include "ZipArchive.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <expat.h>
#include <utility>

// What a sheet needs from the rest of the workbook; it is filled by load() or contextOf() and only
// read while a sheet is parsed.
struct XlsxReader::Context {
    QString shown;
    // The shared strings, one after the other, and where each begins (one more for the end).
    std::string sharedText;
    // Begins with a 0 so that string i runs from entry i to entry i + 1: after "ab" and "cde" it
    // holds 0, 2, 5, and string 1 is bytes 2 to 5. The offsets have 32 bits, so the whole text
    // must stay below 4 GiB.
    std::vector<std::uint32_t> sharedStarts{0};
    // Per cell style (cellXfs), whether its number format shows a date or a time.
    std::vector<bool> dateStyles;
    bool date1904 = false;

    std::size_t sharedCount() const { return sharedStarts.size() - 1; }
    // The index must be below sharedCount(), which endCell() checks before it asks.
    std::string_view shared(std::size_t index) const {
        return std::string_view(sharedText).substr(sharedStarts[index], sharedStarts[index + 1] - sharedStarts[index]);
    }
};

namespace {
// Stops a parse from inside a handler: the reason, for the clerk, or none when the caller asked to stop.
struct StopParsing {
    // Empty for a stop without an error; the callers tell the two cases apart by this alone.
    QString reason;
};

// Drops the namespace prefix, which each writing program may choose for itself: "x:row" gives
// "row", and a name without a colon comes back whole.
std::string_view localName(const XML_Char* name) {
    std::string_view whole(name);
    const auto colon = whole.rfind(':');
    return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

// Expat passes names and values in turn, ended by a null, hence the step of two. Names are
// compared without their prefix, so "id" finds "r:id"; the first match wins, and null means that
// the attribute is absent.
const XML_Char* attribute(const XML_Char** attributes, std::string_view wanted) {
    for (int i = 0; attributes[i]; i += 2) {
        if (localName(attributes[i]) == wanted)
            return attributes[i + 1];
    }
    return nullptr;
}

// One part parsed with expat, piece by piece. A document type is refused at once: no part of a
// workbook has one, and only a document type can declare the entities of an expansion attack.
class XmlPart {
public:
    // The encoding given here takes precedence over the one the markup declares.
    explicit XmlPart(const QString& what) : what_(what), parser_(XML_ParserCreate("UTF-8")) {
        if (!parser_)
            throw std::bad_alloc();
        // Expat hands this pointer back to the static handlers, which is how they find their
        // object. The object must therefore stay where it is, and copying is deleted below.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlPart::onStart, &XmlPart::onEnd);
        XML_SetCharacterDataHandler(parser_, &XmlPart::onText);
        XML_SetStartDoctypeDeclHandler(parser_, &XmlPart::onDoctype);
        XML_SetEntityDeclHandler(parser_, &XmlPart::onEntity);
    }
    virtual ~XmlPart() { XML_ParserFree(parser_); }
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // Pieces must come in document order, and a part read to its end needs a final call with
    // `last` set, or markup that breaks off midway would go unnoticed.
    void feed(std::string_view piece, bool last, const QString& shown) {
        if (XML_Parse(parser_, piece.data(), int(piece.size()), last ? 1 : 0) == XML_STATUS_OK)
            return;
        // Looked at first, because a stop from a handler also makes XML_Parse fail, and expat's
        // own message would then only say that parsing was aborted.
        if (pending_)
            std::rethrow_exception(std::exchange(pending_, nullptr));
        throw ImportError(QStringLiteral("Berkas %1 rusak: %2 tidak terbaca (baris %3: %4). Buka berkas itu di "
                                         "program lembar kerja dan simpan lagi.")
                              .arg(shown, what_)
                              .arg(XML_GetCurrentLineNumber(parser_))
                              .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_)))));
    }

protected:
    // Names arrive without their prefix. The attributes belong to expat and are valid only during
    // the call.
    virtual void start(std::string_view name, const XML_Char** attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view) {}
    // Notes the reason and returns, so it may be called directly from an expat handler outside
    // run(); the StopParsing is thrown by feed() once expat is done.
    void stop(const QString& reason) {
        pending_ = std::make_exception_ptr(StopParsing{reason});
        XML_StopParser(parser_, XML_FALSE);
    }
    const QString& what() const { return what_; }

private:
    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto* part = static_cast<XmlPart*>(self);
        // Expat may still call a handler after it was told to stop, for instance for the end of an
        // empty element. The check keeps such a call from working on a half-finished state and
        // from replacing the first reason.
        if (!part->pending_)
            part->run([&] { part->start(localName(name), attributes); });
    }
    static void onEnd(void* self, const XML_Char* name) {
        auto* part = static_cast<XmlPart*>(self);
        if (!part->pending_)
            part->run([&] { part->end(localName(name)); });
    }
    // Expat may split one stretch of text over several calls, so a subclass has to append and wait
    // for the element's end before it uses the value.
    static void onText(void* self, const XML_Char* text, int length) {
        auto* part = static_cast<XmlPart*>(self);
        if (!part->pending_)
            part->run([&] { part->text(std::string_view(text, std::size_t(length))); });
    }
    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* part = static_cast<XmlPart*>(self);
        if (!part->pending_)
            part->stop(QStringLiteral("%1 memuat deklarasi DOCTYPE, yang tidak pernah ada dalam buku kerja Excel "
                                      "(cara yang dipakai berkas perusak untuk menggandakan isi)")
                           .arg(part->what_));
    }
    static void onEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                         const XML_Char*, const XML_Char*) {
        auto* part = static_cast<XmlPart*>(self);
        if (!part->pending_)
            part->stop(QStringLiteral("%1 mendeklarasikan entitas XML").arg(part->what_));
    }
    // A handler's own exception must not cross expat's C frames: it stops the parse and is thrown
    // again once expat has returned.
    template <typename Work> void run(const Work& work) {
        try {
            work();
        } catch (...) {
            pending_ = std::current_exception();
            XML_StopParser(parser_, XML_FALSE);
        }
    }

    QString what_;
    XML_Parser parser_;
    // The first stop or exception of the parse, empty as long as it goes on; feed() takes it out
    // when it throws it.
    std::exception_ptr pending_;
};

// Excel escapes a character XML cannot carry as _xHHHH_ (a carriage return as _x000D_, and a
// literal "_x" followed by four hex digits and "_" as _x005F_ before it).
bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Covers codes up to FFFF, which is all that four hex digits can give: one byte below 80, two
// below 800, otherwise three. E9 becomes C3 A9, from C0 | 3 and 80 | 29.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Copies the text and turns each escape into its character; `from` is where the part not yet
// copied begins. In "a_x0041_b" the escape is found at 1, "a" and then "A" are appended, and the
// search goes on at 8 with "b".
void appendUnescaped(std::string& out, std::string_view text) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find("_x", from);
        // An escape takes seven characters, so one that begins closer to the end cannot be
        // complete. The test also keeps the reads up to at + 6 inside the text.
        if (at == std::string_view::npos || at + 7 > text.size()) {
            out.append(text.substr(from));
            return;
        }
        const std::string_view hex = text.substr(at + 2, 4);
        if (text[at + 6] != '_' || !std::all_of(hex.begin(), hex.end(), isHex)) {
            // Only the "_x" is passed over, not seven characters, because a real escape may begin
            // within them: "_x_x0041_" becomes "_xA".
            out.append(text.substr(from, at + 2 - from));
            from = at + 2;
            continue;
        }
        out.append(text.substr(from, at - from));
        unsigned code = 0;
        std::from_chars(hex.data(), hex.data() + 4, code, 16);
        // Surrogates cannot stand alone in UTF-8: kept as they were written.
        if (code >= 0xD800 && code <= 0xDFFF)
            out.append(text.substr(at, 7));
        else
            appendUtf8(out, code);
        // What an escape produced is not looked at again: "_x005F_x000D_" gives "_" and goes on at
        // "x000D_", so the text "_x000D_" comes out and not a carriage return.
        from = at + 7;
    }
}

// A quick test that lets most texts be appended whole. A hit does not prove an escape;
// appendUnescaped() decides that.
bool hasEscape(std::string_view text) {
    return text.find("_x") != std::string_view::npos;
}

// Whether a number format shows a date or a time of day: the built-in ones by number, the
// workbook's own by a day, month, year, hour or second in its code (outside quoted text, escapes
// and [colour] or [condition] parts).
bool isDateFormatCode(std::string_view code) {
    bool quoted = false;
    bool bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (bracket) {
            bracket = c != ']';
            continue;
        }
        switch (c) {
        case '"':
            quoted = true;
            break;
        // The part in brackets is skipped to its end, so the d in "[Red]0.00" makes no date, while
        // "[h]:mm" still counts as one by the m that follows.
        case '[':
            bracket = true;
            break;
        case '\\':
        case '_':
        case '*':
            // These three characters take the next one as their operand, so it is skipped as well:
            // the d in "0\d" is a plain letter.
            ++i;
            break;
        case 'd':
        case 'D':
        case 'm':
        case 'M':
        case 'y':
        case 'Y':
        case 'h':
        case 'H':
        case 's':
        case 'S':
            return true;
        default:
            break;
        }
    }
    return false;
}

// Excel leaves the codes of its built-in formats out of the styles part, so isDateFormatCode()
// never sees them and they have to be known by number. Both ends of each range belong to it.
bool isBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Takes the whole text as one number or returns false. Blanks around it and one leading plus are
// dropped first, since from_chars would not take them; empty text and a remainder fail. The locale
// plays no part, so the decimal sign is always a point. After a false result `value` may still
// have changed: "12a" leaves 12 in it.
template <typename Number> bool parseNumber(std::string_view text, Number& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The workbook: its sheets with their relation ids, and the 1904 date system when it is chosen.
class WorkbookPart : public XmlPart {
public:
    WorkbookPart() : XmlPart(QStringLiteral("daftar lembar (xl/workbook.xml)")) {}
    struct Sheet {
        QString name;
        std::string relation;
    };
    std::vector<Sheet> sheets;
    bool date1904 = false;

protected:
    void start(std::string_view name, const XML_Char** attributes) override {
        if (name == "sheet") {
            const XML_Char* sheetName = attribute(attributes, "name");
            // Finds r:id, the link to the relations part. sheetId is not taken for it, because
            // whole names are compared.
            const XML_Char* relation = attribute(attributes, "id");
            if (sheetName && relation)
                sheets.push_back({QString::fromUtf8(sheetName), relation});
        } else if (name == "workbookPr") {
            const XML_Char* value = attribute(attributes, "date1904");
            // An XML boolean may be written either way; without the attribute the workbook counts
            // its days from 1900.
            date1904 = value && (std::string_view(value) == "1" || std::string_view(value) == "true");
        }
    }
    void end(std::string_view) override {}
};

// Collects pairs of relation id and target, which load() matches with the sheets' relation ids to
// find the part each sheet is stored in.
class RelationsPart : public XmlPart {
public:
    RelationsPart() : XmlPart(QStringLiteral("relasi buku kerja (xl/_rels/workbook.xml.rels)")) {}
    std::vector<std::pair<std::string, std::string>> targets;

protected:
    void start(std::string_view name, const XML_Char** attributes) override {
        if (name != "Relationship")
            return;
        const XML_Char* id = attribute(attributes, "Id");
        const XML_Char* target = attribute(attributes, "Target");
        if (id && target)
            targets.emplace_back(id, target);
    }
    void end(std::string_view) override {}
};

// Writes one flag per xf element of cellXfs, in file order, because a cell names its style by its
// position in that list. The custom formats stand before cellXfs in a styles part, so customDates_
// is complete when the flags are worked out.
class StylesPart : public XmlPart {
public:
    explicit StylesPart(std::vector<bool>& dateStyles)
        : XmlPart(QStringLiteral("gaya sel (xl/styles.xml)")), dateStyles_(dateStyles) {}

protected:
    void start(std::string_view name, const XML_Char** attributes) override {
        if (name == "numFmt") {
            const XML_Char* id = attribute(attributes, "numFmtId");
            const XML_Char* code = attribute(attributes, "formatCode");
            int number = 0;
            if (id && code && parseNumber(std::string_view(id), number) && isDateFormatCode(code))
                customDates_.push_back(number);
        } else if (name == "cellXfs") {
            // xf elements also stand in cellStyleXfs; counting those would shift the position of
            // each cell style, so they are taken only inside cellXfs.
            inCellFormats_ = true;
        } else if (name == "xf" && inCellFormats_) {
            const XML_Char* id = attribute(attributes, "numFmtId");
            // A missing id leaves 0, the general number format, so that the style still gets its
            // entry and those after it keep their positions.
            int number = 0;
            if (id)
                parseNumber(std::string_view(id), number);
            const bool custom = std::find(customDates_.begin(), customDates_.end(), number) != customDates_.end();
            dateStyles_.push_back(custom || isBuiltInDateFormat(number));
        }
    }
    void end(std::string_view name) override {
        if (name == "cellXfs")
            inCellFormats_ = false;
    }

private:
    // Belongs to the Context being filled, which has to outlive this part.
    std::vector<bool>& dateStyles_;
    std::vector<int> customDates_;
    bool inCellFormats_ = false;
};

// A text made of <t> pieces, leaving out the phonetic runs (<rPh>) that Japanese workbooks add.
class TextCollector {
public:
    // Only a t element outside a phonetic run opens the collecting, so text is taken from the base
    // text and not from its reading aid.
    void start(std::string_view name) {
        if (name == "rPh")
            ++phonetic_;
        else if (name == "t" && phonetic_ == 0)
            inText_ = true;
    }
    void end(std::string_view name) {
        if (name == "rPh")
            --phonetic_;
        else if (name == "t")
            inText_ = false;
    }
    bool collecting() const { return inText_; }

private:
    // A depth rather than a flag; it is back at 0 once each phonetic run has been closed.
    int phonetic_ = 0;
    bool inText_ = false;
};

// Appends each si item to the Context as one string, in file order, because cells refer to a
// string by its position. The pieces of an item are joined in raw_ first: formatted runs become
// one text, and an escape that expat split over two calls is found whole.
class SharedStringsPart : public XmlPart {
public:
    explicit SharedStringsPart(XlsxReader::Context& context)
        : XmlPart(QStringLiteral("tabel teks bersama (xl/sharedStrings.xml)")), context_(context) {}

protected:
    void start(std::string_view name, const XML_Char**) override {
        if (name == "si") {
            inItem_ = true;
            raw_.clear();
        } else if (inItem_) {
            text_.start(name);
        }
    }
    void end(std::string_view name) override {
        if (name == "si") {
            inItem_ = false;
            if (hasEscape(raw_))
                appendUnescaped(context_.sharedText, raw_);
            else
                context_.sharedText += raw_;
            // Done for empty items too; leaving one out would shift the index of each string after
            // it.
            context_.sharedStarts.push_back(std::uint32_t(context_.sharedText.size()));
        } else if (inItem_) {
            text_.end(name);
        }
    }
    void text(std::string_view piece) override {
        if (inItem_ && text_.collecting())
            raw_.append(piece);
    }

private:
    XlsxReader::Context& context_;
    TextCollector text_;
    bool inItem_ = false;
    std::string raw_;
};

// "AB12" to column 27 (from 0) and row 12; false for what is not a cell reference.
bool parseReference(std::string_view reference, int& column, qint64& row) {
    std::size_t i = 0;
    column = 0;
    // Letters count in base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28, and 27 once counted from
    // 0. Taking no more than four letters keeps the sum far from overflowing.
    while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && i < 4) {
        column = column * 26 + (reference[i] - 'A' + 1);
        ++i;
    }
    // A lower-case letter or a "$" at the start leaves i at 0, so "a1" and "$A$1" are refused.
    if (i == 0 || column > XlsxReader::maxColumns)
        return false;
    --column;
    row = 0;
    if (i == reference.size())
        return true; // a column alone: the row is the row's own
    return parseNumber(reference.substr(i), row);
}

// Turns the events of one sheet into rows: startRow() empties the buffers, startCell() notes
// column, type and style, text() gathers the value, endCell() interprets it and deliverRow() hands
// the row over. Only one row is held at a time. The context and the handler are kept by reference
// and must outlive the part.
class SheetPart : public XmlPart {
public:
    SheetPart(const XlsxReader::Context& context, const SpreadsheetFile::RowHandler& handle)
        : XmlPart(QStringLiteral("isi lembar")), context_(context), handle_(handle) {}

    // To be called after the last feed(). Complete markup has closed its rows by then, so this
    // normally finds nothing left to hand over.
    void finish() {
        if (inRow_)
            deliverRow();
    }

protected:
    void start(std::string_view name, const XML_Char** attributes) override {
        if (name == "row") {
            // A row that begins inside another: the open one is handed over first, because
            // startRow() is about to clear its cells.
            if (inRow_)
                deliverRow();
            startRow(attribute(attributes, "r"));
        } else if (name == "c" && inRow_) {
            startCell(attributes);
        } else if (inCell_) {
            // A formula (f) matches none of these names, so its text is left out and the cell
            // takes the result stored in v.
            if (name == "v")
                inValue_ = true;
            else if (name == "is")
                inInline_ = true;
            else if (inInline_)
                text_.start(name);
        }
    }
    void end(std::string_view name) override {
        if (name == "row") {
            if (inRow_)
                deliverRow();
        } else if (name == "c") {
            if (inCell_)
                endCell();
        } else if (name == "v") {
            inValue_ = false;
        } else if (name == "is") {
            inInline_ = false;
        } else if (inInline_) {
            text_.end(name);
        }
    }
    void text(std::string_view piece) override {
        if (inValue_ || (inInline_ && text_.collecting()))
            value_.append(piece);
    }

private:
    enum class Type { Number, Shared, Inline, FormulaText, Boolean, Error, IsoDate };
    // Keeps offsets into texts_ rather than views, because texts_ may move in memory while later
    // cells are appended; deliverRow() makes the views once the row is complete.
    struct Cell {
        SheetCell::Kind kind;
        std::size_t offset;
        std::size_t length;
        double number;
    };

    // Only for use beneath start(), end() or text(), where run() catches the exception before it
    // reaches expat. The reason needs no file name, as the callers add it.
    [[noreturn]] void refuse(const QString& reason) const { throw StopParsing{reason}; }

    void startRow(const XML_Char* reference) {
        // The r attribute may be missing; the row then follows the one before, so after row 3
        // comes row 4.
        qint64 number = lastRow_ + 1;
        if (reference && !parseNumber(std::string_view(reference), number))
            refuse(QStringLiteral("nomor baris \"%1\" tidak sah").arg(QString::fromUtf8(reference)));
        // Has to come before lastRow_ is set, or each row would be refused as a repeat of itself.
        // The numbers must rise but may leave gaps: row 10 may follow row 3, and nothing is handed
        // over for the rows between.
        checkRow(number);
        row_.number = number;
        lastRow_ = number;
        cells_.clear();
        // From here on the texts of the row handed over before are no longer valid, since its
        // views point into this buffer.
        texts_.clear();
        nextColumn_ = 0;
        inRow_ = true;
    }

    void checkRow(qint64 number) const {
        if (number < 1 || number > XlsxReader::maxRows) {
            refuse(QStringLiteral("lembar itu menyebut baris ke-%1, padahal Excel hanya memuat %2 baris")
                       .arg(QLocale(QLocale::Indonesian).toString(number),
                            QLocale(QLocale::Indonesian).toString(XlsxReader::maxRows)));
        }
        if (number <= lastRow_)
            refuse(QStringLiteral("baris ke-%1 muncul lagi setelah baris ke-%2").arg(number).arg(lastRow_));
    }

    void startCell(const XML_Char** attributes) {
        // A cell without a reference takes the column after the previous cell. With one it may
        // also go back to an earlier column, since cells are placed by column and not by arrival.
        column_ = nextColumn_;
        if (const XML_Char* reference = attribute(attributes, "r")) {
            qint64 row = 0;
            // `row` stays 0 for a reference of letters alone, which is accepted; one with a row
            // number has to name the row the cell stands in.
            if (!parseReference(std::string_view(reference), column_, row) || (row != 0 && row != row_.number))
                refuse(QStringLiteral("rujukan sel \"%1\" tidak sah").arg(QString::fromUtf8(reference)));
        }
        // parseReference() already keeps written columns within the limit, so this catches a cell
        // without a reference that follows one in the last column.
        if (column_ >= XlsxReader::maxColumns)
            refuse(QStringLiteral("sel di luar kolom terakhir Excel (XFD)"));
        nextColumn_ = column_ + 1;
        type_ = Type::Number;
        if (const XML_Char* type = attribute(attributes, "t")) {
            const std::string_view t(type);
            // An unknown type is treated as a number, which endCell() then refuses unless the
            // value is blank or reads as one.
            type_ = t == "s"           ? Type::Shared
                    : t == "inlineStr" ? Type::Inline
                    : t == "str"       ? Type::FormulaText
                    : t == "b"         ? Type::Boolean
                    : t == "e"         ? Type::Error
                    : t == "d"         ? Type::IsoDate
                                       : Type::Number;
        }
        // A cell without a style uses the first entry of cellXfs. The index is not checked here
        // but where endCell() looks it up.
        style_ = 0;
        if (const XML_Char* style = attribute(attributes, "s"))
            parseNumber(std::string_view(style), style_);
        value_.clear();
        inCell_ = true;
    }

    void addCell(SheetCell::Kind kind, std::string_view text, double number = 0) {
        // Columns left out in the markup become empty cells: when D follows A, the row grows from
        // 1 to 4 cells with B and C empty. A column that is already there is overwritten.
        if (cells_.size() <= std::size_t(column_))
            cells_.resize(std::size_t(column_) + 1, Cell{SheetCell::Kind::Empty, 0, 0, 0});
        const std::size_t offset = texts_.size();
        if (hasEscape(text) && kind == SheetCell::Kind::Text)
            appendUnescaped(texts_, text);
        else
            texts_.append(text);
        cells_[std::size_t(column_)] = Cell{kind, offset, texts_.size() - offset, number};
    }

    void endCell() {
        inCell_ = false;
        inValue_ = false;
        inInline_ = false;
        switch (type_) {
        case Type::Shared: {
            std::size_t index = 0;
            // The index is unsigned, so a minus sign fails to parse; an empty value fails too. The
            // message quotes at most 20 bytes, so that a long value cannot swell it.
            if (!parseNumber(std::string_view(value_), index) || index >= context_.sharedCount())
                refuse(QStringLiteral("sel merujuk ke teks bersama \"%1\" yang tidak ada")
                           .arg(QString::fromUtf8(value_.data(), qsizetype(std::min<std::size_t>(value_.size(), 20)))));
            // Shared strings were unescaped once, as they were read.
            const std::string_view shared = context_.shared(index);
            // Stored here rather than through addCell(), which would unescape a second time and
            // turn a text that really reads "_x000D_" into a carriage return.
            if (cells_.size() <= std::size_t(column_))
                cells_.resize(std::size_t(column_) + 1, Cell{SheetCell::Kind::Empty, 0, 0, 0});
            const std::size_t offset = texts_.size();
            texts_.append(shared);
            cells_[std::size_t(column_)] = Cell{SheetCell::Kind::Text, offset, shared.size(), 0};
            return;
        }
        case Type::Inline:
        case Type::FormulaText:
        // An ISO date is handed on as the text written in the file, not as a Date cell, whose
        // number has to be a serial day.
        case Type::IsoDate:
            return addCell(SheetCell::Kind::Text, value_);
        case Type::Error:
            return addCell(SheetCell::Kind::Error, value_);
        // Anything but "1" or "true" counts as FALSE, an empty value included.
        case Type::Boolean:
            return addCell(SheetCell::Kind::Boolean, value_, value_ == "1" || value_ == "true" ? 1 : 0);
        case Type::Number: {
            if (value_.find_first_not_of(" \t\r\n") == std::string::npos)
                return; // a cell with a style and no value: empty
            double number = 0;
            // from_chars also reads "inf" and "nan", which no cell can hold, hence the second
            // test.
            if (!parseNumber(std::string_view(value_), number) || !std::isfinite(number))
                refuse(QStringLiteral("sel berisi angka \"%1\" yang tidak sah")
                           .arg(QString::fromUtf8(value_.data(), qsizetype(std::min<std::size_t>(value_.size(), 20)))));
            // A style outside the list, or a workbook without styles, shows no date, and the value
            // stays a plain number.
            const bool date = style_ >= 0 && std::size_t(style_) < context_.dateStyles.size() &&
                              context_.dateStyles[std::size_t(style_)];
            // Day 0 of the 1904 system is day 1462 of the usual one, so dates are shifted to let a
            // receiver count from a single start: 0.5 becomes 1462.5. Plain numbers are left
            // alone, and the cell's text keeps the number as written.
            return addCell(date ? SheetCell::Kind::Date : SheetCell::Kind::Number, value_,
                           date && context_.date1904 ? number + 1462 : number);
        }
        }
    }

    void deliverRow() {
        // Cleared before the row is handed over, so that neither another end nor finish() delivers
        // it twice.
        inRow_ = false;
        row_.cells.resize(cells_.size());
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const Cell& cell = cells_[i];
            row_.cells[i] =
                SheetCell{cell.kind, std::string_view(texts_).substr(cell.offset, cell.length), cell.number};
        }
        // Without a reason this is the receiver's wish to stop, which readRows() and
        // readSheetMarkup() end without an error.
        if (!handle_(row_))
            throw StopParsing{};
    }

    const XlsxReader::Context& context_;
    const SpreadsheetFile::RowHandler& handle_;
    TextCollector text_;
    SheetRow row_;
    std::vector<Cell> cells_;
    std::string texts_;
    std::string value_;
    // 0 before the first row, so that row 1 passes the check for rising numbers.
    qint64 lastRow_ = 0;
    int nextColumn_ = 0;
    int column_ = 0;
    int style_ = 0;
    Type type_ = Type::Number;
    bool inRow_ = false;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
};

void parseWhole(XmlPart& part, std::string_view markup, const QString& shown) {
    // Pieces of at most 1 GiB: expat counts in int.
    constexpr std::size_t piece = std::size_t(1) << 30;
    // The body runs at least once, so that empty markup still reaches expat as a finished document
    // and is reported as one without an element.
    do {
        const std::string_view now = markup.substr(0, piece);
        markup.remove_prefix(now.size());
        part.feed(now, markup.empty(), shown);
    } while (!markup.empty());
}

// A relation's target as a part name: relative to xl/, or absolute from the root.
std::string partName(std::string_view target) {
    // Names in the archive have no leading slash: "/xl/worksheets/sheet1.xml" is looked up as
    // "xl/worksheets/sheet1.xml".
    if (!target.empty() && target.front() == '/')
        return std::string(target.substr(1));
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". One "../" leaves xl/ for the
    // root, so "../a.xml" gives "a.xml"; further ones change nothing.
    std::string name = "xl/";
    while (target.substr(0, 3) == "../") {
        target.remove_prefix(3);
        name.clear();
    }
    return name + std::string(target);
}

QString refused(const QString& shown, const QString& reason) {
    return QStringLiteral("Berkas %1 ditolak: %2.").arg(shown, reason);
}
} // namespace

// Everything except the sheets is read before the constructor returns, so a damaged workbook list
// or string table fails here, but a damaged sheet only in readRows().
XlsxReader::XlsxReader(const QString& path, Limits limits)
    : limits_(limits), zip_(std::make_unique<ZipArchive>(path)), context_(std::make_unique<Context>()) {
    load();
}

// The same for a workbook held in memory; `shown` takes the place of the path in messages.
XlsxReader::XlsxReader(std::string_view bytes, const QString& shown, Limits limits)
    : limits_(limits), zip_(std::make_unique<ZipArchive>(bytes, shown)), context_(std::make_unique<Context>()) {
    load();
}

// Defined here, where Context and ZipArchive are complete types, as deleting them requires.
XlsxReader::~XlsxReader() = default;

// Only the sheet list is required. Without relations the fallback below is tried, without styles
// no cell is a date, and without shared strings a cell that refers to one is refused.
void XlsxReader::load() {
    const QString& shown = zip_->shown();
    context_->shown = shown;
    WorkbookPart workbook;
    RelationsPart relations;
    try {
        if (!zip_->contains("xl/workbook.xml"))
            throw ImportError(QStringLiteral("Berkas %1 bukan buku kerja Excel (.xlsx): daftar lembarnya tidak ada. "
                                             "Simpan berkas itu sebagai .xlsx atau CSV lalu coba lagi.")
                                  .arg(shown));
        parseWhole(workbook, zip_->readAll("xl/workbook.xml", limits_.partBytes, QStringLiteral("daftar lembar")),
                   shown);
        if (zip_->contains("xl/_rels/workbook.xml.rels"))
            parseWhole(relations,
                       zip_->readAll("xl/_rels/workbook.xml.rels", limits_.partBytes, QStringLiteral("relasi")), shown);
        if (zip_->contains("xl/styles.xml")) {
            StylesPart styles(context_->dateStyles);
            parseWhole(styles, zip_->readAll("xl/styles.xml", limits_.partBytes, QStringLiteral("gaya sel")), shown);
        }
        if (zip_->contains("xl/sharedStrings.xml")) {
            SharedStringsPart strings(*context_);
            // Parsed as it is inflated instead of being read whole, since this table can be large;
            // the strings taken from it stay in memory.
            zip_->read("xl/sharedStrings.xml", limits_.sharedStringBytes, QStringLiteral("tabel teks bersama"),
                       [&](std::string_view piece) { strings.feed(piece, false, shown); });
            // The empty last piece tells expat that the document is over, so that a table cut off
            // midway is reported.
            strings.feed({}, true, shown);
        }
    } catch (const StopParsing& stopped) {
        throw ImportError(refused(shown, stopped.reason));
    }
    context_->date1904 = workbook.date1904;
    // Keeps the workbook's order and takes the first relation with a matching id. A sheet without
    // one is left out, so positions in sheets_ count only the sheets that were matched.
    for (const auto& sheet : workbook.sheets) {
        for (const auto& [id, target] : relations.targets) {
            if (id == sheet.relation) {
                sheets_.push_back({sheet.name, partName(target)});
                break;
            }
        }
    }
    // When no sheet could be matched, the first one is looked for under its customary part name
    // and shown as Sheet1, whatever the workbook calls it.
    if (sheets_.empty() && zip_->contains("xl/worksheets/sheet1.xml"))
        sheets_.push_back({QStringLiteral("Sheet1"), "xl/worksheets/sheet1.xml"});
    if (sheets_.empty())
        throw ImportError(QStringLiteral("Berkas %1 tidak memuat satu lembar pun.").arg(shown));
}

QStringList XlsxReader::sheetNames() const {
    QStringList names;
    for (const Sheet& sheet : sheets_)
        names << sheet.name;
    return names;
}

// `sheet` is a position in sheetNames(); at() throws std::out_of_range for any other number. Each
// call starts with a new SheetPart, so a sheet can be read again from its beginning.
void XlsxReader::readRows(int sheet, const RowHandler& handle, const Progress& progress) const {
    const Sheet& chosen = sheets_.at(std::size_t(sheet));
    SheetPart part(*context_, handle);
    std::uint64_t read = 0;
    std::uint64_t lastTold = 0;
    // Progress is told after at least 1 MiB more has been inflated, not for each piece.
    constexpr std::uint64_t tellEvery = std::uint64_t(1) << 20;
    try {
        // The progress counts what was inflated against the size the directory declares.
        const std::uint64_t size = std::max<std::uint64_t>(1, zip_->declaredSize(chosen.part));
        zip_->read(chosen.part, limits_.sheetBytes, QStringLiteral("lembar %1").arg(chosen.name),
                   [&](std::string_view piece) {
                       part.feed(piece, false, zip_->shown());
                       read += piece.size();
                       if (progress && read - lastTold >= tellEvery) {
                           lastTold = read;
                           // Held at 999 while pieces still come, because more may be inflated
                           // than the directory declares. With 3 MiB read of 12 declared it tells
                           // 250.
                           if (!progress(int(std::min<std::uint64_t>(999, read * 1000 / size))))
                               throw ImportCancelled();
                       }
                   });
        part.feed({}, true, zip_->shown());
        part.finish();
    } catch (const StopParsing& stopped) {
        // An empty reason means that the handler wanted no more rows: the call then ends normally,
        // with the final progress still told.
        if (!stopped.reason.isEmpty())
            throw ImportError(refused(zip_->shown(), QStringLiteral("lembar %1: %2").arg(chosen.name, stopped.reason)));
    }
    // The answer is ignored, since nothing is left to cancel.
    if (progress)
        progress(1000);
}

// Builds from markup in memory what load() takes from an archive, except that date1904 stays
// false. Both texts must be complete XML documents; an empty one is refused.
std::shared_ptr<const XlsxReader::Context> XlsxReader::contextOf(std::string_view sharedStrings,
                                                                 std::string_view styles, const QString& shown) {
    auto context = std::make_unique<Context>();
    context->shown = shown;
    try {
        StylesPart stylesPart(context->dateStyles);
        parseWhole(stylesPart, styles, shown);
        SharedStringsPart strings(*context);
        parseWhole(strings, sharedStrings, shown);
    } catch (const StopParsing& stopped) {
        throw ImportError(refused(shown, stopped.reason));
    }
    return context;
}

// Works as readRows() does, but on markup in memory, without progress and without a sheet name in
// the message.
void XlsxReader::readSheetMarkup(std::string_view markup, const Context& context, const RowHandler& handle) {
    SheetPart part(context, handle);
    try {
        parseWhole(part, markup, context.shown);
        part.finish();
    } catch (const StopParsing& stopped) {
        if (!stopped.reason.isEmpty())
            throw ImportError(refused(context.shown, stopped.reason));
    }
}
