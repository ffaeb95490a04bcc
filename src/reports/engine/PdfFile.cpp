/*
 * Turns laid out pages into a PDF written front to back on a QIODevice, without holding the
 * document in memory. addPage() translates a page's items into content stream text on the caller's
 * thread, notes the glyphs and pictures they use, and queues the text for a writer thread that
 * compresses and writes it. finish() ends that thread, then writes what depends on the whole
 * document: font subsets, pictures, shared resources, page tree, details and the cross-reference
 * table. Objects refer to each other by numbers reserved before they are written, and the table is
 * built from the byte offset noted as each one starts. A file without finish() has no such table,
 * so that call must come last.
 */
#include "PdfFile.h"

#include "QrSymbol.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <zlib.h>

namespace {

// PDF measures in points, 72 to the inch of 25.4 mm: a page 210 mm wide is 595.276 points.
constexpr double pointsPerMm = 72.0 / 25.4;

// Numbers in content streams: at most three decimals, without a trailing zero.
void appendNumber(std::string& out, double value) {
    // Rounding to whole thousandths first leaves integer arithmetic: 12.3456 becomes 12346 and is
    // written 12.346. A tiny negative such as -0.0004 rounds to 0 here and so gets no minus sign.
    long long thousandths = std::llround(value * 1000);
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    out += std::to_string(thousandths / 1000);
    int fraction = int(thousandths % 1000);
    if (fraction == 0)
        return;
    out += '.';
    // The digits keep their leading zeros, so 50 thousandths reads 050 and is cut to .05, not .5.
    char digits[3] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
    int length = 3;
    // Needs no lower bound: the fraction is not 0 here, so one of the digits stops the loop.
    while (digits[length - 1] == '0')
        --length;
    out.append(digits, size_t(length));
}

// PDF puts operands before their operator: the values 1, 0, 0 with rg give the line "1 0 0 rg".
void appendNumbers(std::string& out, std::initializer_list<double> values, const char* op) {
    for (const double value : values) {
        appendNumber(out, value);
        out += ' ';
    }
    out += op;
    out += '\n';
}

// Four digits, high ones first, from the low 16 bits; anything above them is dropped. 0x41 gives
// 0041.
void appendHex16(std::string& out, quint32 value) {
    static const char digits[] = "0123456789ABCDEF";
    out += digits[(value >> 12) & 15];
    out += digits[(value >> 8) & 15];
    out += digits[(value >> 4) & 15];
    out += digits[value & 15];
}

// The components go out in the range 0 to 1; the colour's alpha is not written. The operator
// decides whether fill (rg) or stroke (RG) is set.
void appendColour(std::string& out, const QColor& colour, const char* op) {
    appendNumbers(out, {colour.redF(), colour.greenF(), colour.blueF()}, op);
}

// A PDF text string: UTF-16BE with its byte order mark, in hex.
std::string textString(const QString& text) {
    // The letter A gives <FEFF0041>. In hex, brackets and backslashes in a title need no escaping.
    std::string out = "<FEFF";
    for (const QChar ch : text)
        appendHex16(out, ch.unicode());
    return out + '>';
}

// The PDF name of a font: its family and style without blanks or delimiters.
std::string fontName(const QRawFont& raw) {
    std::string name;
    for (const QChar ch : raw.familyName() + QLatin1Char('-') + raw.styleName()) {
        // A character outside Latin-1 becomes 0 here and fails the range test below, as blanks do:
        // family "DejaVu Sans" with style "Bold" gives DejaVuSans-Bold.
        const char c = ch.toLatin1();
        if (c > ' ' && c < 127 && !std::strchr("()<>[]{}/%#", c))
            name += c;
    }
    return name.empty() ? std::string("Font") : name;
}

// Font tables are big-endian. The casts to quint8 keep a byte above 127 from being sign-extended
// into the high half. There is no range check here, so the caller must know that the bytes exist.
quint16 u16(const QByteArray& data, qsizetype at) {
    return quint16((quint8(data[at]) << 8) | quint8(data[at + 1]));
}
quint32 u32(const QByteArray& data, qsizetype at) {
    return (quint32(u16(data, at)) << 16) | u16(data, at + 2);
}
// For the signed fields, such as a glyph's contour count, where 0xFFFF means -1.
qint16 s16(const QByteArray& data, qsizetype at) {
    return qint16(u16(data, at));
}
// Overwrites bytes that are already there, while append32() below makes the array grow.
void put16(QByteArray& data, qsizetype at, quint16 value) {
    data[at] = char(value >> 8);
    data[at + 1] = char(value);
}
void put32(QByteArray& data, qsizetype at, quint32 value) {
    put16(data, at, quint16(value >> 16));
    put16(data, at + 2, quint16(value));
}
void append32(QByteArray& data, quint32 value) {
    data.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

// The sum of the table's big-endian 32-bit words, wrapping on overflow, as the TrueType table
// directory wants it. A table of 5 bytes is summed with 3 zero bytes added, one of 8 with none;
// the padding goes on a copy.
quint32 tableChecksum(const QByteArray& table) {
    QByteArray padded = table;
    padded.append((4 - padded.size() % 4) % 4, '\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

// A TrueType font program holding only the glyphs in `used` (and the glyphs their composites are
// made of) under their own numbers, with what a PDF reader needs to draw them. Empty when the font
// has no TrueType outlines.
QByteArray trueTypeSubset(const QRawFont& raw, std::set<quint32> used) {
    const QByteArray head = raw.fontTable("head");
    const QByteArray maxp = raw.fontTable("maxp");
    const QByteArray loca = raw.fontTable("loca");
    const QByteArray glyf = raw.fontTable("glyf");
    // These sizes cover the fixed fields read below, up to byte 51 of head and byte 5 of maxp.
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
        return {};
    // The format of loca: 1 for 32-bit byte offsets, otherwise 16-bit offsets stored halved.
    const bool longOffsets = s16(head, 50) == 1;
    const qsizetype glyphs = u16(maxp, 4);
    // loca has one entry more than there are glyphs, since a glyph ends where the next one starts.
    if (loca.size() < (glyphs + 1) * (longOffsets ? 4 : 2))
        return {};
    const auto offset = [&](qsizetype glyph) -> qsizetype {
        // In the short format a stored 150 means byte 300.
        return longOffsets ? qsizetype(u32(loca, glyph * 4)) : qsizetype(u16(loca, glyph * 2)) * 2;
    };
    // Glyph 0 is what a reader shows for a missing glyph, and a font is expected to have it.
    used.insert(0);
    // Composite glyphs name their parts; those are kept too.
    std::vector<quint32> pending(used.begin(), used.end());
    // A work list: a part is queued only when it is new to the set, so each glyph is looked at
    // once and composites that name each other cannot loop forever.
    while (!pending.empty()) {
        const quint32 glyph = pending.back();
        pending.pop_back();
        if (int(glyph) >= glyphs)
            continue;
        const qsizetype start = offset(int(glyph));
        const qsizetype end = offset(int(glyph) + 1);
        // A glyph starts with a header of 10 bytes, the contour count first; a negative count
        // marks a composite. Blank glyphs, whose start and end are equal, stop here too.
        if (end - start < 10 || end > glyf.size() || s16(glyf, start) >= 0)
            continue;
        qsizetype at = start + 10;
        for (;;) {
            if (at + 4 > end)
                break;
            const quint16 flags = u16(glyf, at);
            const quint16 part = u16(glyf, at + 2);
            if (used.insert(part).second)
                pending.push_back(part);
            // A part's record has no fixed length: flags and glyph number take 4 bytes, the two
            // offsets 4 more as words or 2 as bytes, then comes a scale of 2, 4 or 8 bytes if a
            // flag says so. Flags 0x21 mean word offsets and another part to follow, so the next
            // record is 8 bytes on.
            at += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                at += 2;
            else if (flags & 0x40)
                at += 4;
            else if (flags & 0x80)
                at += 8;
            // Bit 0x20 says that another part follows.
            if (!(flags & 0x20))
                break;
        }
    }
    QByteArray newGlyf;
    QByteArray newLoca;
    // Every glyph number keeps its loca entry, and an unused one gets length zero. The numbers
    // therefore stay as they were, so the codes in the pages, the composites' references and the
    // copied hmtx table still match.
    for (int glyph = 0; glyph < glyphs; ++glyph) {
        // Noted before the glyph's data is added: this is where it starts and also where the one
        // before it ends.
        append32(newLoca, quint32(newGlyf.size()));
        if (!used.count(quint32(glyph)))
            continue;
        const qsizetype start = offset(glyph);
        const qsizetype end = std::min(offset(glyph + 1), glyf.size());
        if (end > start)
            newGlyf.append(glyf.mid(start, end - start));
        // Keeps each glyph's start on a multiple of four bytes.
        newGlyf.append((4 - newGlyf.size() % 4) % 4, '\0');
    }
    // The extra entry that ends the last glyph.
    append32(newLoca, quint32(newGlyf.size()));
    QByteArray newHead = head;
    // The checksum field must be zero while the checksums are taken; it is filled in at the end.
    put32(newHead, 8, 0);
    // newLoca holds 32-bit offsets whatever the source font had, so head has to say so.
    put16(newHead, 50, 1);

    // The map sorts by tag, the order the table directory must have.
    std::map<QByteArray, QByteArray> tables{{"head", newHead}, {"loca", newLoca}, {"glyf", newGlyf}, {"maxp", maxp}};
    // Metrics and hinting programs are copied whole. Those the font lacks are left out, so the
    // number of tables varies.
    for (const char* tag : {"hhea", "hmtx", "cvt ", "fpgm", "prep"}) {
        const QByteArray table = raw.fontTable(tag);
        if (!table.isEmpty())
            tables[tag] = table;
    }
    const int count = int(tables.size());
    int power = 1;
    int log2 = 0;
    // Finds the largest power of two within the count, for the directory's binary search fields.
    // Nine tables give 8 and log2 3, hence the values 128, 3 and (9 - 8) * 16 = 16.
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray font;
    append32(font, 0x00010000);
    font.append(char(count >> 8)).append(char(count));
    font.append(char((power * 16) >> 8)).append(char(power * 16));
    font.append(char(log2 >> 8)).append(char(log2));
    font.append(char(((count - power) * 16) >> 8)).append(char((count - power) * 16));
    // Table data starts after a header of 12 bytes and 16 bytes for each directory entry: byte 156
    // with nine tables.
    quint32 at = quint32(12 + 16 * count);
    QByteArray body;
    for (const auto& [tag, table] : tables) {
        font.append(tag);
        append32(font, tableChecksum(table));
        append32(font, at + quint32(body.size()));
        // The directory holds the real length; the padding added to the body below is not counted.
        append32(font, quint32(table.size()));
        body.append(table);
        body.append((4 - body.size() % 4) % 4, '\0');
    }
    font.append(body);
    // The whole file's checksum, as the head table keeps it.
    const qsizetype headAt =
        qsizetype(u32(font, 12 + 16 * int(std::distance(tables.begin(), tables.find("head"))) + 8));
    // The sum is taken while the field is still zero, so once it is filled in, the words of the
    // whole file add up to 0xB1B0AFBA.
    put32(font, headAt + 8, 0xB1B0AFBA - tableChecksum(font));
    return font;
}

// One face of a font as the PDF names it, with the glyphs used so far.
struct FontFace {
    QRawFont raw; // at a pixel size of one em in font units: advances are the design's
    double unitsPerEm = 1000;
    bool embedded = false;           // TrueType outlines: text of an embedded subset; else glyph outlines
    int number = 0;                  // /F<number>
    int object = 0;                  // the Type0 font's object, written at the end
    std::map<quint32, QString> used; // glyph -> the text it stands for

    // In a font of 2048 units, 1024 give 0.5. Times a size that is points, times 1000 the unit PDF
    // uses for font metrics.
    double toEm(double units) const { return units / unitsPerEm; }
};

// One FontSpec's glyphs, looked up once per character.
struct SizedFont {
    // Owned by Private::faces, where faces stay until the end, so the pointer remains good.
    FontFace* face = nullptr;
    QFont font; // for texts the glyphs alone cannot show
    double size = 10;
    double ascent = 0, descent = 0, leading = 0;         // points
    // Characters that cannot be used are remembered as well, as glyph 0, so that they are not
    // looked up again.
    QHash<char16_t, std::pair<quint32, double>> glyphs;  // glyph and advance in points, 0 for none
    std::array<std::pair<quint32, double>, 256> latin{}; // the same for the first 256 characters, found
};

// Counts the bytes itself instead of asking the device, so offsets are relative to the start of
// the PDF. A short write throws, which makes the count exact for whatever is written after it.
class Output {
public:
    explicit Output(QIODevice& device) : device_(device) {}
    void write(const char* data, qsizetype length) {
        if (device_.write(data, length) != length)
            throw std::runtime_error(device_.errorString().toStdString());
        written_ += length;
    }
    void write(const std::string& text) { write(text.data(), qsizetype(text.size())); }
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    qint64 position() const { return written_; }

private:
    QIODevice& device_;
    qint64 written_ = 0;
};

} // namespace

// State is divided between two threads. The caller's thread has content, faces, sized, pictures
// and pages. The writer thread has out and packed until stopWriter() has joined it, after which
// finish() uses them. Object numbers, offsets, the queue, closing and failure are shared and need
// the lock while the thread runs. The thread holds a pointer to this object, which must therefore
// not be copied.
class PdfFile::Private {
public:
    Private(QIODevice& device, QSizeF pageSizeMm, const Details& details)
        : out(device), details(details), width(pageSizeMm.width() * pointsPerMm),
          height(pageSizeMm.height() * pointsPerMm) {
        // 72 dots per inch: a pixel of this device is a point of the PDF.
        measuringDevice = QImage(1, 1, QImage::Format_Mono);
        // The density is set in whole dots per metre: 72 / 0.0254 is 2834.6, rounded to 2835.
        measuringDevice.setDotsPerMeterX(qRound(72 / 0.0254));
        measuringDevice.setDotsPerMeterY(qRound(72 / 0.0254));
        // The comment line of bytes above 127 tells programs that move the file that it is binary,
        // not text.
        out.write(std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
        // Fixed objects: 1 catalog, 2 page tree, 3 the pages' shared resources, 4 document details.
        nextObject = 5;
        // One entry for each number from 0 to 4, so that an object's number is its index from the
        // start.
        offsets.assign(5, 0);
        // Started in the body, not in the initialiser list: writer is declared before the lock and
        // the conditions, and the thread would use them before they were constructed.
        writer = std::thread([this] { writePages(); });
    }
    // Destroying a thread that has not been joined would end the program, so this joins it even
    // when finish() was not called or threw.
    ~Private() { stopWriter(); }
    Private(const Private&) = delete;
    Private& operator=(const Private&) = delete;

    Output out;
    Details details;
    double width;
    double height;
    QImage measuringDevice;
    int nextObject = 1;
    // 0 means not written yet. No object can start at 0, because the header comes first.
    std::vector<qint64> offsets; // by object number
    // In the order of addPage(), which is the order of the pages in the file.
    std::vector<int> pages;      // the page objects
    std::map<QString, std::unique_ptr<FontFace>> faces;
    std::map<QString, std::unique_ptr<SizedFont>> sized;
    // The spec that lastSized belongs to, at its full size; shrunk fonts are not noted here.
    FontSpec lastSpec;
    SizedFont* lastSized = nullptr;
    std::string content;
    // The buffer for compressed data, kept between streams so that it is not allocated for each
    // one.
    QByteArray packed;
    // The pictures the pages show (a certificate's logo), by Qt's key of their data: each is written
    // once, at the end, and every page names it.
    struct Picture {
        // 0 until drawPicture() first meets the picture.
        int object = 0;
        int number = 0;
        // Keeps the pixels available until finish() writes them, after the caller may have let go
        // of the page.
        QImage image;
    };
    std::map<qint64, Picture> pictures;

    // A page's content is compressed and written by a thread of its own while the next page is
    // laid out: on two cores that is nearly half the time. At most a few pages wait for it.
    struct PageJob {
        int contents = 0;
        int page = 0;
        std::string content;
    };
    // Bounds the memory: besides these four there is at most one page being written and one being
    // laid out.
    static constexpr size_t waitingPages = 4;
    std::thread writer;
    std::mutex lock;
    std::condition_variable queued;
    // Wakes addPage() when the queue has room or the writer has failed; queued wakes the writer.
    std::condition_variable taken;
    std::deque<PageJob> waiting;
    bool closing = false;
    // Set by the writer thread and thrown again on the caller's thread, by addPage() or finish().
    std::exception_ptr failure;

    // Hands out a number before its object is written, so that others can refer to it. offsets
    // grows in the same step to stay indexable by number, and under the lock, since the writer
    // thread may be storing an offset while the vector moves.
    int reserve() {
        const std::lock_guard<std::mutex> guard(lock);
        offsets.push_back(0);
        return nextObject++;
    }
    void begin(int object) {
        // Needs no lock: at any time one thread does the writing.
        const qint64 at = out.position();
        {
            const std::lock_guard<std::mutex> guard(lock);
            offsets[size_t(object)] = at;
        }
        out.write(std::to_string(object) + " 0 obj\n");
    }
    void end() { out.write(std::string("\nendobj\n")); }
    void stream(int object, const std::string& dictionary, const char* data, size_t length, bool compress,
                const std::string& extra = {}) {
        // The dictionary states the length ahead of the data, so compression has to be done before
        // anything is written.
        const char* body = data;
        size_t bodyLength = length;
        if (compress) {
            // deflate's fastest level: a third of the time of its default for a quarter more bytes,
            // and the file still a third smaller than Qt's writer makes it.
            uLongf packedLength = compressBound(uLong(length));
            // compressBound() gives the largest size the result can have, so the output always
            // fits. The buffer only grows.
            if (packed.size() < qsizetype(packedLength))
                packed.resize(qsizetype(packedLength));
            // packedLength goes in as the room available and comes back as the size used.
            if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength, reinterpret_cast<const Bytef*>(data),
                          uLong(length), Z_BEST_SPEED) != Z_OK)
                throw std::runtime_error("zlib");
            body = packed.constData();
            bodyLength = packedLength;
        }
        begin(object);
        out.write("<<" + dictionary + (compress ? " /Filter /FlateDecode" : "") + extra + " /Length " +
                  std::to_string(bodyLength) + " >>\nstream\n");
        out.write(body, qsizetype(bodyLength));
        out.write(std::string("\nendstream"));
        end();
    }

    // Returns the one FontFace for a family, style and weight whatever the size, so that text at
    // many sizes shares a single subset. It also serves the fallback fonts that Qt's layout
    // chooses.
    FontFace& faceOf(const QRawFont& raw) {
        const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') +
                            QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
        auto& face = faces[key];
        if (!face) {
            face = std::make_unique<FontFace>();
            face->raw = raw;
            // The fallback avoids a division by zero in toEm().
            face->unitsPerEm = raw.unitsPerEm() > 0 ? raw.unitsPerEm() : 1000;
            face->raw.setPixelSize(face->unitsPerEm);
            face->embedded = !raw.fontTable("glyf").isEmpty() && !raw.fontTable("loca").isEmpty();
            // The lookup above has already added the entry, so the first face gets number 1.
            face->number = int(faces.size());
            // Reserved for outline faces too, which keeps drawing free of a special case; finish()
            // leaves those numbers unwritten.
            face->object = reserve();
        }
        return *face;
    }

    SizedFont& sizedOf(const FontSpec& spec, double scale = 1.0) {
        // Items follow each other in a few fonts: the last one asked for is most often asked again.
        if (lastSized && scale == 1.0 && lastSpec.size == spec.size && lastSpec.bold == spec.bold &&
            lastSpec.italic == spec.italic && lastSpec.family == spec.family)
            return *lastSized;
        SizedFont& found = sizedNamed(spec, scale);
        // lastSpec does not hold a scale, so remembering a shrunk font would hand it out later for
        // the full size.
        if (scale == 1.0) {
            lastSpec = spec;
            lastSized = &found;
        }
        return found;
    }

    SizedFont& sizedNamed(const FontSpec& spec, double scale) {
        const double size = spec.size * scale;
        // The scaled size is part of the key: a bold "Sans" of 10 points at scale 0.95 is stored
        // as "Sans|9.5b-".
        const QString key = spec.family + QLatin1Char('|') + QString::number(size, 'g', 10) +
                            QLatin1Char(spec.bold ? 'b' : '-') + QLatin1Char(spec.italic ? 'i' : '-');
        auto& found = sized[key];
        if (!found) {
            found = std::make_unique<SizedFont>();
            QFont font(spec.family);
            font.setPointSizeF(size);
            font.setBold(spec.bold);
            font.setItalic(spec.italic);
            font.setStyleHint(QFont::SansSerif);
            // Hinting would fit glyphs to a pixel grid, which a PDF does not have.
            font.setHintingPreference(QFont::PreferNoHinting);
            found->font = font;
            found->size = size;
            found->face = &faceOf(QRawFont::fromFont(font));
            const FontFace& face = *found->face;
            // From font units to points: an ascent of 1900 in 2048 units is 9.277 points at size
            // 10.
            found->ascent = face.toEm(face.raw.ascent()) * size;
            found->descent = face.toEm(face.raw.descent()) * size;
            found->leading = face.toEm(face.raw.leading()) * size;
        }
        return *found;
    }

    // The glyphs of a text in one font, with their advances; false when a character needs more
    // (another script, a combining mark, a character the font lacks).
    bool glyphsOf(SizedFont& font, const QString& text, std::vector<std::pair<quint32, QChar>>* glyphs,
                  double& advance) {
        // When this returns false, the advance and the glyphs gathered so far cover just the start
        // of the text and must not be used.
        advance = 0;
        for (const QChar ch : text) {
            const char16_t code = ch.unicode();
            // Glyph 0 in this table means either not looked up yet or not usable; the hash below
            // tells the two apart.
            if (code < font.latin.size() && font.latin[code].first != 0) {
                if (glyphs)
                    glyphs->emplace_back(font.latin[code].first, ch);
                advance += font.latin[code].second;
                continue;
            }
            // Half of a surrogate pair is not a character by itself, and a mark has to be placed
            // against its letter, so both go to Qt's layout.
            if (ch.isSurrogate() || ch.isMark())
                return false;
            auto it = font.glyphs.constFind(code);
            if (it == font.glyphs.constEnd()) {
                const QList<quint32> glyph = font.face->raw.glyphIndexesForString(QString(ch));
                const bool usable = glyph.size() == 1 && glyph[0] != 0;
                double width = 0;
                if (usable) {
                    const QList<QPointF> advances =
                        font.face->raw.advancesForGlyphIndexes(glyph, QRawFont::UseDesignMetrics);
                    // An advance of 1139 in 2048 units is 5.562 points at size 10.
                    width = font.face->toEm(advances.value(0).x()) * font.size;
                }
                // Stored even when unusable, with glyph 0 and no width, so that the next text with
                // this character is turned down at once.
                it = font.glyphs.insert(code, {usable ? glyph[0] : 0, width});
                if (code < font.latin.size())
                    font.latin[code] = *it;
            }
            if (it->first == 0)
                return false;
            if (glyphs)
                glyphs->emplace_back(it->first, ch);
            advance += it->second;
        }
        return true;
    }

    // How wide a text is in a font, by its glyphs or else by Qt's text layout.
    double widthOf(SizedFont& font, const QString& text) {
        // A null glyph list means measure only. The fallback measures on the 72 dpi image, so its
        // pixels are points as well.
        double advance = 0;
        if (glyphsOf(font, text, nullptr, advance))
            return advance;
        return QFontMetricsF(font.font, &measuringDevice).horizontalAdvance(text);
    }

    // For a text known to be too wide: it takes off at least one character and tries again until
    // the rest fits with the ellipsis. If nothing fits, the ellipsis alone is returned, even when
    // that is wider than the room.
    QString elided(SizedFont& font, const QString& text, double room) {
        const QString ellipsis(QChar(0x2026));
        const double ellipsisWidth = widthOf(font, ellipsis);
        // Whole characters, a surrogate pair and its marks kept together.
        qsizetype keep = text.size();
        while (keep > 0) {
            --keep;
            // A cut in front of a low surrogate or a mark would part it from what it belongs to,
            // so the cut moves further back.
            while (keep > 0 && (text[keep].isLowSurrogate() || text[keep].isMark()))
                --keep;
            if (widthOf(font, text.left(keep)) + ellipsisWidth <= room)
                break;
        }
        return text.left(keep) + ellipsis;
    }

    // Draws a line of text with its left end at x on the baseline y (both in points from the top left).
    void drawLine(SizedFont& font, const QString& text, double x, double baseline) {
        std::vector<std::pair<quint32, QChar>> glyphs;
        double advance = 0;
        // The short way: the whole line as one string of glyph numbers. The reader moves on by the
        // widths writeFont() lists, which come from the same design advances widthOf() adds up, so
        // the line is as wide as measured.
        if (glyphsOf(font, text, &glyphs, advance) && font.face->embedded) {
            FontFace& face = *font.face;
            content += "BT\n/F" + std::to_string(face.number) + ' ';
            appendNumber(content, font.size);
            content += " Tf\n1 0 0 1 ";
            // PDF counts y upwards from the bottom of the page: a baseline 100 points down a page
            // of 842 is at 742.
            appendNumbers(content, {x, height - baseline}, "Tm");
            content += '<';
            for (const auto& [glyph, ch] : glyphs) {
                appendHex16(content, glyph);
                // Recording the glyph is what brings it into the subset. The first character drawn
                // with it decides what it is copied as; a later one that shares the glyph changes
                // nothing.
                QString& stands = face.used[glyph];
                if (stands.isEmpty())
                    stands = QString(ch);
            }
            content += "> Tj\nET\n";
            return;
        }
        // Qt lays out what the font's glyphs alone cannot: other scripts, marks, fallback fonts.
        QTextLayout layout(text, font.font, &measuringDevice);
        QTextOption option;
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return;
        // Glyph positions in a layout count from the top of the line, so this turns the baseline
        // into that top.
        const double lineAscent = line.ascent();
        // Which characters each glyph stands for, so the text can be copied and searched: the
        // glyphs of each character, marks and surrogate pairs kept with their letter.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype start = 0; start < text.size();) {
            qsizetype next = graphemes.toNextBoundary();
            // At the end the finder reports no boundary and returns -1; taking the rest of the
            // text keeps the loop moving.
            if (next <= start)
                next = text.size();
            bool first = true;
            for (const QGlyphRun& part : layout.glyphRuns(int(start), int(next - start))) {
                FontFace& face = faceOf(part.rawFont());
                for (const quint32 glyph : part.glyphIndexes()) {
                    // This creates an entry for each glyph, even those left without text:
                    // drawRun() records none itself and relies on it for the subset.
                    QString& stands = face.used[glyph];
                    // The first glyph takes the text of the whole cluster and the others none, so
                    // a letter and an accent drawn as two glyphs are copied once.
                    if (first && stands.isEmpty())
                        stands = text.mid(start, next - start);
                    first = false;
                }
            }
            start = next;
        }
        for (const QGlyphRun& run : layout.glyphRuns())
            drawRun(run, x, baseline - lineAscent);
    }

    // Places each glyph by itself, because the positions from shaping (kerning, marks) need not
    // follow the widths listed in the font.
    void drawRun(const QGlyphRun& run, double left, double top) {
        const QRawFont raw = run.rawFont();
        FontFace& face = faceOf(raw);
        // The layout was made at 72 dpi, so the pixel size is the size in points.
        const double size = raw.pixelSize();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const double x = left + positions[i].x();
            const double y = top + positions[i].y();
            if (face.embedded) {
                content += "BT\n/F" + std::to_string(face.number) + ' ';
                appendNumber(content, size);
                content += " Tf\n1 0 0 1 ";
                appendNumbers(content, {x, height - y}, "Tm");
                content += '<';
                appendHex16(content, indexes[i]);
                content += "> Tj\nET\n";
                continue;
            }
            // A face without TrueType outlines is not embedded; its glyphs are filled as shapes
            // and leave no text to copy.
            const QPainterPath path = raw.pathForGlyph(indexes[i]);
            appendPath(path, x, y);
        }
    }

    void appendPath(const QPainterPath& path, double dx, double dy) {
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo()) {
                appendNumbers(content, {dx + e.x, height - (dy + e.y)}, "m");
            } else if (e.isLineTo()) {
                appendNumbers(content, {dx + e.x, height - (dy + e.y)}, "l");
            } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                // Qt stores a cubic curve as three elements: the first control point, the second
                // and the end point. The index then skips the two taken here.
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element to = path.elementAt(i + 2);
                appendNumbers(
                    content,
                    {dx + e.x, height - (dy + e.y), dx + c2.x, height - (dy + c2.y), dx + to.x, height - (dy + to.y)},
                    "c");
                i += 2;
            }
        }
        // The operator follows the path's fill rule, f for winding and f* for even-odd, or the
        // holes in letters could fill up. A blank glyph has no elements and writes nothing.
        if (path.elementCount() > 0)
            content += path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n";
    }

    // A text wider than its rectangle sticks out on the left when aligned right, and on both sides
    // when centred.
    static double alignedLeft(const QRectF& rect, Qt::Alignment align, double width) {
        if (align & Qt::AlignHCenter)
            return rect.left() + (rect.width() - width) / 2;
        if (align & Qt::AlignRight)
            return rect.right() - width;
        return rect.left();
    }

    // A text in its rectangle: on one line when it fits; else ended in "…", drawn smaller, or broken
    // into lines, as the item's fit says, the lines centred in the rectangle's height. A whole one (a
    // number) is never ended in "…": drawn smaller, and at the smallest size past its rectangle.
    void drawText(const PageItem& item) {
        const QRectF rect(item.rect.x() * pointsPerMm, item.rect.y() * pointsPerMm, item.rect.width() * pointsPerMm,
                          item.rect.height() * pointsPerMm);
        SizedFont* font = &sizedOf(item.font);
        const double width = widthOf(*font, item.text);
        QStringList lines{item.text};
        if (width > rect.width()) {
            // Sizes go down in steps of 5 percent; with a smallest scale of 0.7 that would be 6
            // steps. Rounding keeps a floating point error from losing the last one.
            const int steps = int(std::lround((1.0 - TextFitting::smallest) / 0.05));
            const auto scaleAt = [](int step) { return 1.0 - step * 0.05; };
            if (item.fit == TextFit::Shrink || (item.whole && item.fit == TextFit::Elide)) {
                // If no step fits, the font stays at the smallest size, and the loop at the end
                // decides between an ellipsis and running over.
                for (int step = 0; step <= steps; ++step) {
                    font = &sizedOf(item.font, scaleAt(step));
                    if (widthOf(*font, item.text) <= rect.width())
                        break;
                }
            } else if (item.fit == TextFit::Wrap) {
                // Each size is wrapped anew, as smaller letters put more words on a line, until
                // the lines fit the height. The measuring function sees font by reference and so
                // uses the size of the current step.
                for (int step = 0; step <= steps; ++step) {
                    font = &sizedOf(item.font, scaleAt(step));
                    lines = TextFitting::wrapLines(
                        item.text, [&](const QString& line) { return widthOf(*font, line); }, rect.width());
                    if (lines.size() * lineSpacing(*font) <= rect.height())
                        break;
                }
                // One line is kept even in a rectangle lower than a line. A height of 30 with a
                // spacing of 12 has room for 2.
                const auto room = std::max<qsizetype>(1, qsizetype(rect.height() / lineSpacing(*font)));
                if (lines.size() > room) {
                    QStringList kept = lines.mid(0, room);
                    kept.last() = lines.mid(room - 1).join(QLatin1Char(' '));
                    if (!item.whole)
                        kept.last() += QChar(0x2026);
                    lines = kept;
                }
            }
        }
        const double lineHeight = lines.size() > 1 ? lineSpacing(*font) : font->ascent + font->descent;
        // Centres the block, then finds the first baseline in it. With ascent 9, descent 3, no
        // leading and two lines, the block is 24 high and the baselines lie 3 above and 9 below
        // the centre.
        double baseline = rect.center().y() - (double(lines.size()) * lineHeight) / 2 +
                          (lineHeight + font->ascent - font->descent) / 2;
        if (lines.size() == 1)
            baseline = rect.center().y() + (font->ascent - font->descent) / 2;
        for (QString line : lines) {
            double lineWidth = widthOf(*font, line);
            // A value longer than its column ends in an ellipsis instead of running into the next one; a
            // number runs on, since a cut one would read as another.
            if (lineWidth > rect.width() && !item.whole) {
                line = elided(*font, line, rect.width());
                lineWidth = widthOf(*font, line);
            }
            drawLine(*font, line, alignedLeft(rect, item.align, lineWidth), baseline);
            baseline += lineHeight;
        }
    }

    // The distance from one baseline to the next.
    static double lineSpacing(const SizedFont& font) { return font.ascent + font.descent + font.leading; }

    // `cm` that maps the unit square onto a rectangle of the page (millimetres from the top left).
    void placeUnitSquare(const QRectF& rect) {
        // This multiplies into the current matrix, so callers put it between q and Q; without them
        // everything later on the page would be scaled too.
        appendNumbers(content,
                      {rect.width() * pointsPerMm, 0, 0, rect.height() * pointsPerMm, rect.x() * pointsPerMm,
                       height - rect.bottom() * pointsPerMm},
                      "cm");
    }

    // A QR code as an inline stencil of one bit a module, painted in the item's colour: a few hundred
    // bytes a page, every module a sharp square at any resolution. Hex-encoded, so that no byte of it
    // can read as the end of the image.
    void drawCode(const PageItem& item) {
        const QImage symbol = QrSymbol::encode(item.text.toUtf8());
        if (symbol.isNull())
            return;
        // The Q at the end brings back the fill colour as well as the matrix. The colour is set
        // here without addPage()'s setFill, so without that its note of the current fill would be
        // wrong.
        content += "q\n";
        appendColour(content, item.color, "rg");
        placeUnitSquare(fittedIn(symbol.size(), item.rect));
        content += "BI /W " + std::to_string(symbol.width()) + " /H " + std::to_string(symbol.height()) +
                   " /IM true /BPC 1 /F /AHx ID\n";
        static const char digits[] = "0123456789ABCDEF";
        // Rows are whole bytes: 25 modules take 4 bytes, or 8 hex digits.
        const int rowBytes = (symbol.width() + 7) / 8;
        for (int y = 0; y < symbol.height(); ++y) {
            // Dark modules are 0 in the symbol, and a stencil paints its 0 samples.
            const uchar* row = symbol.constScanLine(y);
            for (int x = 0; x < rowBytes; ++x) {
                content += digits[row[x] >> 4];
                content += digits[row[x] & 15];
            }
            content += '\n';
        }
        // The > ends the hex data, and EI the inline image.
        content += ">\nEI\nQ\n";
    }

    void drawPicture(const PageItem& item) {
        if (item.image.isNull())
            return;
        // A new key makes an empty entry, recognised below by its object number 0. It already
        // counts in size(), so the first picture is Im1.
        Picture& picture = pictures[item.image.cacheKey()];
        if (picture.object == 0) {
            picture.object = reserve();
            picture.number = int(pictures.size());
            picture.image = item.image;
        }
        content += "q\n";
        placeUnitSquare(fittedIn(item.image.size(), item.rect));
        content += "/Im" + std::to_string(picture.number) + " Do\nQ\n";
    }

    // A picture as an RGB image, its transparency as a soft mask beside it.
    void writePicture(const Picture& picture) {
        const QImage rgb = picture.image.convertToFormat(QImage::Format_RGB888);
        std::string pixels;
        pixels.reserve(size_t(rgb.width()) * size_t(rgb.height()) * 3);
        // Copied row by row because QImage pads its rows to a multiple of four bytes: 5 pixels use
        // 15 bytes of a row of 16, and PDF expects no padding.
        for (int y = 0; y < rgb.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);
        const std::string size = " /Width " + std::to_string(rgb.width()) + " /Height " + std::to_string(rgb.height());
        std::string dictionary =
            " /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true";
        int mask = 0;
        if (picture.image.hasAlphaChannel()) {
            // Reserved first, since the picture's dictionary names the mask before the mask is
            // written.
            mask = reserve();
            dictionary += " /SMask " + std::to_string(mask) + " 0 R";
        }
        stream(picture.object, dictionary, pixels.data(), pixels.size(), true);
        if (mask) {
            // One byte a pixel, 0 for clear to 255 for opaque.
            const QImage alpha = picture.image.convertToFormat(QImage::Format_ARGB32);
            std::string coverage;
            coverage.reserve(size_t(alpha.width()) * size_t(alpha.height()));
            for (int y = 0; y < alpha.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
                for (int x = 0; x < alpha.width(); ++x)
                    coverage += char(qAlpha(row[x]));
            }
            stream(mask, " /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                   coverage.data(), coverage.size(), true);
        }
    }

    // Builds the page's content from its items in their order, later ones painting over earlier
    // ones, and hands it to the writer thread. It waits while the queue is full and throws what
    // the writer failed with, which may concern an earlier page.
    void addPage(const Page& page) {
        content.clear();
        content += "0 J\n";
        // A PDF page starts with black for fill and stroke, so black need not be written until
        // another colour was used. No real width equals -1, so the first line sets its own.
        QColor fill = Qt::black;
        QColor stroke = Qt::black;
        double lineWidth = -1;
        const auto setFill = [&](const QColor& colour) {
            if (colour != fill) {
                appendColour(content, colour, "rg");
                fill = colour;
            }
        };
        const auto setStroke = [&](const QColor& colour, double widthMm) {
            if (colour != stroke) {
                appendColour(content, colour, "RG");
                stroke = colour;
            }
            // A negative width counts as 0, which PDF draws as the thinnest line the device can
            // show.
            const double w = std::max(widthMm, 0.0) * pointsPerMm;
            if (w != lineWidth) {
                appendNumbers(content, {w}, "w");
                lineWidth = w;
            }
        };
        for (const PageItem& item : page.items) {
            switch (item.kind) {
            case PageItem::Kind::Box: {
                const bool fills = item.fill.isValid();
                const bool strokes = item.penWidth > 0;
                if (!fills && !strokes)
                    break;
                if (fills)
                    setFill(item.fill);
                if (strokes)
                    setStroke(item.color, item.penWidth);
                // re takes the lower left corner and a height going up, hence the rectangle's
                // bottom edge.
                appendNumbers(content,
                              {item.rect.x() * pointsPerMm, height - item.rect.bottom() * pointsPerMm,
                               item.rect.width() * pointsPerMm, item.rect.height() * pointsPerMm},
                              "re");
                // B fills and strokes in one go, f only fills and S only strokes.
                content += fills && strokes ? "B\n" : fills ? "f\n" : "S\n";
                break;
            }
            case PageItem::Kind::Line:
                setStroke(item.color, item.penWidth);
                appendNumbers(content, {item.line.x1() * pointsPerMm, height - item.line.y1() * pointsPerMm}, "m");
                appendNumbers(content, {item.line.x2() * pointsPerMm, height - item.line.y2() * pointsPerMm}, "l");
                content += "S\n";
                break;
            case PageItem::Kind::Text:
                if (item.text.isEmpty())
                    break;
                // Glyphs and outlines are both painted in the current fill colour, so it has to be
                // set before the text.
                setFill(item.color);
                drawText(item);
                break;
            case PageItem::Kind::Code:
                drawCode(item);
                break;
            case PageItem::Kind::Image:
                drawPicture(item);
                break;
            }
        }
        // The initialisers run from left to right, so the content stream gets the lower of the two
        // numbers.
        PageJob job{.contents = reserve(), .page = reserve(), .content = std::move(content)};
        pages.push_back(job.page);
        // A string that was moved from has no defined content. The new one reserves as much as
        // this page had, since the next is likely to be of similar size.
        content = std::string();
        content.reserve(job.content.capacity());
        std::unique_lock<std::mutex> guard(lock);
        // A failed writer takes no more pages, so waiting for room alone could last forever.
        taken.wait(guard, [this] { return waiting.size() < waitingPages || failure; });
        if (failure)
            std::rethrow_exception(failure);
        waiting.push_back(std::move(job));
        guard.unlock();
        queued.notify_one();
    }

    // The writer thread: each page's content stream and page object, in the order they came.
    void writePages() {
        for (;;) {
            PageJob job;
            {
                std::unique_lock<std::mutex> guard(lock);
                queued.wait(guard, [this] { return !waiting.empty() || closing; });
                // Reached with an empty queue only when closing is set; pages still waiting at
                // that point are written first.
                if (waiting.empty())
                    return;
                job = std::move(waiting.front());
                waiting.pop_front();
            }
            taken.notify_one();
            try {
                // Compressing and writing happen outside the lock, so the caller can go on laying
                // out and queuing.
                stream(job.contents, "", job.content.data(), job.content.size(), true);
                begin(job.page);
                // Objects 2 and 3 are written by finish(); their fixed numbers let each page name
                // them already.
                std::string dictionary = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 ";
                appendNumber(dictionary, width);
                dictionary += ' ';
                appendNumber(dictionary, height);
                dictionary += "] /Contents " + std::to_string(job.contents) + " 0 R >>";
                out.write(dictionary);
                end();
            } catch (...) {
                {
                    const std::lock_guard<std::mutex> guard(lock);
                    // An exception leaving a thread's function would end the program, so it is
                    // kept for the caller. The waiting pages are dropped.
                    failure = std::current_exception();
                    waiting.clear();
                }
                taken.notify_all();
                return;
            }
        }
    }

    // Lets the writer thread write what waits, and ends it.
    void stopWriter() {
        {
            const std::lock_guard<std::mutex> guard(lock);
            // Set under the lock, so the writer cannot miss it between testing its condition and
            // going to sleep.
            closing = true;
        }
        queued.notify_all();
        // Makes a second call harmless, as when the destructor follows finish().
        if (writer.joinable())
            writer.join();
    }

    // Writes an embedded face as five objects: the font the pages name, its descendant with the
    // widths, the descriptor, the map back to text and the font program. It needs the complete set
    // of used glyphs, so no page may be drawn after it.
    void writeFont(FontFace& face) {
        const int descendant = reserve();
        const int descriptor = reserve();
        const int unicode = reserve();
        const int program = face.embedded ? reserve() : 0;
        std::set<quint32> glyphs;
        for (const auto& entry : face.used)
            glyphs.insert(entry.first);
        // Six letters that name this subset (a reader tells subsets of one font apart by them).
        uint hash = 0;
        for (const quint32 glyph : glyphs)
            hash = hash * 31 + glyph;
        std::string tag;
        // The hash read in base 26, lowest digit first: glyph 27 alone gives 27, and so BBAAAA.
        // The same set of glyphs gives the same letters.
        for (int i = 0; i < 6; ++i, hash /= 26)
            tag += char('A' + hash % 26);
        const std::string name = tag + '+' + fontName(face.raw);

        begin(face.object);
        // Identity-H reads each two bytes of a string as a number, here the glyph number that
        // drawLine() wrote.
        out.write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                  std::to_string(descendant) + " 0 R] /ToUnicode " + std::to_string(unicode) + " 0 R >>");
        end();

        std::string widths = "[";
        const QList<quint32> list(glyphs.begin(), glyphs.end());
        const QList<QPointF> advances = face.raw.advancesForGlyphIndexes(list, QRawFont::UseDesignMetrics);
        // Widths are in thousandths of an em: glyph 36 with 1139 of 2048 units is listed as "36
        // [556.152]".
        for (qsizetype i = 0; i < list.size(); ++i) {
            widths += std::to_string(list[i]) + " [";
            appendNumber(widths, face.toEm(advances.value(i).x()) * 1000);
            widths += "] ";
        }
        widths += ']';
        begin(descendant);
        out.write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                  std::to_string(descriptor) + " 0 R /DW 0 /W " + widths + " /CIDToGIDMap /Identity >>");
        end();

        const QByteArray head = face.raw.fontTable("head");
        const auto scaled = [&](double units) { return face.toEm(units) * 1000; };
        std::string box = "[";
        // Bytes 36 to 43 of head hold the box around all glyphs: left, bottom, right, top.
        if (head.size() >= 54) {
            appendNumbers(box, {scaled(s16(head, 36)), scaled(s16(head, 38)), scaled(s16(head, 40))}, "");
            // appendNumbers() ends with a line break; taking it off leaves the blank that
            // separates the fourth number.
            box.pop_back();
            appendNumber(box, scaled(s16(head, 42)));
        } else {
            box += "0 0 1000 1000";
        }
        box += ']';
        // Flag 32 marks a font of ordinary Latin letters, and 64 more an italic one. The angle is
        // a fixed -12 for slanted faces, not read from the font.
        std::string descriptorText = "<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
                                     std::string(face.raw.style() == QFont::StyleNormal ? "32" : "96") + " /FontBBox " +
                                     box + " /ItalicAngle " + (face.raw.style() == QFont::StyleNormal ? "0" : "-12") +
                                     " /Ascent ";
        appendNumber(descriptorText, scaled(face.raw.ascent()));
        descriptorText += " /Descent ";
        // Qt gives the descent as a positive distance; PDF wants it as a negative height.
        appendNumber(descriptorText, -scaled(face.raw.descent()));
        descriptorText += " /CapHeight ";
        appendNumber(descriptorText, scaled(face.raw.capHeight()));
        descriptorText += " /StemV 80";
        if (program)
            descriptorText += " /FontFile2 " + std::to_string(program) + " 0 R";
        begin(descriptor);
        out.write(descriptorText + " >>");
        end();

        std::string map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<std::pair<quint32, QString>> mapped;
        for (const auto& entry : face.used) {
            // Leaves out the further glyphs of a cluster, whose text the first glyph already
            // carries.
            if (!entry.second.isEmpty())
                mapped.push_back(entry);
        }
        // A bfchar section may hold at most 100 entries: 250 glyphs make sections of 100, 100 and
        // 50.
        for (size_t from = 0; from < mapped.size(); from += 100) {
            const size_t to = std::min(mapped.size(), from + 100);
            map += std::to_string(to - from) + " beginbfchar\n";
            for (size_t i = from; i < to; ++i) {
                map += '<';
                // Glyph 36 standing for A is written <0024> <0041>. The text may take several
                // units, as for a surrogate pair.
                appendHex16(map, mapped[i].first);
                map += "> <";
                for (const QChar ch : mapped[i].second)
                    appendHex16(map, ch.unicode());
                map += ">\n";
            }
            map += "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        stream(unicode, "", map.data(), map.size(), true);

        if (program) {
            const QByteArray subset = trueTypeSubset(face.raw, glyphs);
            // A face counts as embedded when it has glyf and loca; the subset can still come out
            // empty when head or maxp is too short or loca is incomplete.
            if (subset.isEmpty())
                throw std::runtime_error("font subset");
            // Length1 is the size of the font program before compression, beside the compressed
            // Length that stream() writes.
            stream(program, "", subset.constData(), size_t(subset.size()), true,
                   " /Length1 " + std::to_string(subset.size()));
        }
    }

    void finish() {
        // From here on this thread writes, so the other one must have ended first. Its failure can
        // then be read without the lock.
        stopWriter();
        if (failure)
            std::rethrow_exception(failure);
        // Fonts come after the pages because each page may still add glyphs to a subset.
        for (auto& [key, face] : faces) {
            if (face->embedded)
                writeFont(*face);
        }
        for (const auto& [key, picture] : pictures)
            writePicture(picture);
        // Every page names this one dictionary, so it lists each embedded font and picture of the
        // document. The names must be the F and Im numbers used in the content streams.
        begin(3);
        std::string resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
        for (const auto& [key, face] : faces) {
            if (face->embedded)
                resources += " /F" + std::to_string(face->number) + ' ' + std::to_string(face->object) + " 0 R";
        }
        resources += " >>";
        if (!pictures.empty()) {
            resources += " /XObject <<";
            for (const auto& [key, picture] : pictures)
                resources += " /Im" + std::to_string(picture.number) + ' ' + std::to_string(picture.object) + " 0 R";
            resources += " >>";
        }
        out.write(resources + " >>");
        end();
        // Faces drawn as outlines only have no font object; their reserved numbers stay free.
        begin(2);
        std::string kids = "<< /Type /Pages /Kids [";
        for (const int page : pages)
            kids += std::to_string(page) + " 0 R ";
        out.write(kids + "] /Count " + std::to_string(pages.size()) + " >>");
        end();
        begin(1);
        out.write(std::string("<< /Type /Catalog /Pages 2 0 R >>"));
        end();
        begin(4);
        const QDateTime created = details.created.isValid() ? details.created : QDateTime::currentDateTime();
        // Seconds east of UTC: 5400 is written +01'30' and -12600 as -03'30'.
        const int offset = created.offsetFromUtc();
        const QString date = created.toString(QStringLiteral("yyyyMMddHHmmss")) +
                             (offset == 0 ? QStringLiteral("Z")
                                          : QStringLiteral("%1%2'%3'")
                                                .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                                .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                                .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0')));
        out.write("<< /Title " + textString(details.title) + " /Creator " + textString(details.creator) +
                  " /Producer " + textString(details.creator) + " /CreationDate (D:" + date.toStdString() + ") >>");
        end();

        // Noted before the table is written, because startxref has to point at its first byte.
        const qint64 xref = out.position();
        // The count includes number 0, the head of the list of free objects, which is why
        // nextObject fits as it is.
        std::string table = "xref\n0 " + std::to_string(nextObject) + "\n0000000000 65535 f \n";
        char entry[32];
        for (int object = 1; object < nextObject; ++object) {
            // An offset of 0 means a number was reserved but never written, and it is entered as
            // free. Each entry must be exactly 20 bytes long, since readers find one by
            // multiplying.
            const qint64 at = offsets[size_t(object)];
            if (at > 0)
                std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(at));
            else
                std::snprintf(entry, sizeof entry, "0000000000 00000 f \n");
            table += entry;
            // Passes the table on in pieces of about 64 KB instead of building it whole for a long
            // document.
            if (table.size() > (1 << 16)) {
                out.write(table);
                table.clear();
            }
        }
        table += "trailer\n<< /Size " + std::to_string(nextObject) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
                 std::to_string(xref) + "\n%%EOF\n";
        out.write(table);
    }
};

// The header is written here already, so the device must be open for writing. It is held by
// reference and has to outlive this object.
PdfFile::PdfFile(QIODevice& output, QSizeF pageSizeMm, const Details& details)
    : d(std::make_unique<Private>(output, pageSizeMm, details)) {}

// Defined here, where Private is a complete type that unique_ptr can delete. Destroying the object
// waits for the pages still queued.
PdfFile::~PdfFile() = default;

// Tells beforehand whether these fonts would be written as text and not as outlines, by the same
// tables faceOf() looks at. The font must be set up as in sizedNamed(), or another face could be
// tested than the one drawn. An empty list gives true.
bool PdfFile::embeds(const std::vector<FontSpec>& fonts) {
    for (const FontSpec& spec : fonts) {
        QFont font(spec.family);
        font.setPointSizeF(spec.size);
        font.setBold(spec.bold);
        font.setItalic(spec.italic);
        font.setStyleHint(QFont::SansSerif);
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid() || raw.fontTable("glyf").isEmpty() || raw.fontTable("loca").isEmpty())
            return false;
    }
    return true;
}

// The page is read before this returns, so the caller may drop or reuse it.
void PdfFile::addPage(const Page& page) {
    d->addPage(page);
}

// To be called once, after the last page. It throws when writing a page failed earlier, so success
// is certain only when it returns.
void PdfFile::finish() {
    d->finish();
}
