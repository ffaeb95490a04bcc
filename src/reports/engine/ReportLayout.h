#pragma once

#include "EngineError.h"
#include "Schema.h"

#include <QColor>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <vector>

// A report layout file (*.rpt) as read into memory; the format is described in docs/report-layout.md.
// All lengths are millimetres; element positions are relative to the top left corner of their band,
// and bands stand inside the page margins.
struct FontSpec {
    QString family;
    double size = 10; // points
    bool bold = false;
    bool italic = false;
};

// What a text or field does with a value wider than its rectangle: end it in "…", draw it in a
// smaller size (down to TextFitting::smallest of its own) before that, or break it into lines that
// fill the rectangle's height, in a smaller size where needed.
enum class TextFit { Elide, Shrink, Wrap };

namespace TextFitting {
inline constexpr double smallest = 0.6;
}

struct LayoutElement {
    enum class Kind { Text, Field, Line, Box };
    // How a field's stored value is shown.
    enum class Format { Plain, Verdict, Date, YesNo };

    Kind kind = Kind::Text;
    QRectF rect;    // text, field, box
    QLineF line;    // line
    QString text;   // text: the literal, with %PAGE% %PAGES% %COUNT% %DATE% %TIME% %ROW% filled in when printed
    int field = -1; // field: position in the report's table
    Format format = Format::Plain;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    TextFit fit = TextFit::Elide;
    QColor color = Qt::black;
    QColor fill; // box: invalid for none
    double penWidth = 0.25;
};

struct LayoutBand {
    enum Kind { ReportHeader, PageHeader, Detail, PageFooter, ReportFooter, Count };
    bool present = false;
    double height = 0;
    bool newPage = false; // detail only: every record starts a page of its own
    std::vector<LayoutElement> elements;
};

struct ReportLayout {
    QString title;
    const TableSchema* table = nullptr;
    QString database = QStringLiteral("DIKLAT.mdb"); // relative to the layout file's folder
    QSizeF pageSize{210, 297};
    QMarginsF margins{15, 15, 15, 15};
    QString selection; // the layout's own selection formula; a job's formula replaces it
    FontSpec font{QStringLiteral("DejaVu Sans"), 10, false, false};
    std::array<LayoutBand, LayoutBand::Count> bands;

    const LayoutBand& band(LayoutBand::Kind kind) const { return bands[kind]; }
    QSizeF bodySize() const {
        return {pageSize.width() - margins.left() - margins.right(),
                pageSize.height() - margins.top() - margins.bottom()};
    }
    // Positions of the fields that the elements print, ascending, without repeats.
    std::vector<int> printedFields() const;

    // Reads and checks a layout file; every failure is an EngineError naming the file (and the line).
    static ReportLayout load(const QString& path);
    // `name` is how messages name the source.
    static ReportLayout parse(const QString& text, const QString& name);
};
