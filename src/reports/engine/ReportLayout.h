#pragma once

#include "EngineError.h"
#include "Formula.h"
#include "Schema.h"

#include <QColor>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// What the numbers of a layout may be. Far beyond any paper, they keep the arithmetic of a layout
// finite and the pages of a report few.
namespace LayoutLimits {
inline constexpr double maxLength = 2000;    // mm: every position, size, margin and band height
inline constexpr double minPaper = 10;       // mm: the paper's width and height
inline constexpr double minDetailHeight = 1; // mm
inline constexpr double minFontSize = 1;     // points
inline constexpr double maxFontSize = 200;   // points
inline constexpr double maxPenWidth = 20;    // mm
} // namespace LayoutLimits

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

// The lines a text breaks into at its blanks so that each is at most `width` wide by `widthOf`; a
// word wider than that stands on a line of its own (and is cut with "…" when drawn).
QStringList wrapLines(const QString& text, const std::function<double(const QString&)>& widthOf, double width);
} // namespace TextFitting

struct LayoutElement {
    // Group, Count, Percent and Bar stand in the bands of a summary section only. Code is the QR code
    // of a field's text; Image a picture file.
    enum class Kind { Text, Field, Line, Box, Group, Count, Percent, Bar, Code, Image };
    // How a field's stored value is shown.
    enum class Format { Plain, Verdict, Date, YesNo, LongDate };

    Kind kind = Kind::Text;
    QRectF rect;    // text, field, box
    QLineF line;    // line
    QString text;   // text: the literal, with %PAGE% %PAGES% %COUNT% %DATE% %TIME% %ROW% filled in when printed;
                    // image: the file, beside the layout unless a full path, with the job's values filled in
    int field = -1; // field, code: position in the report's table
    Format format = Format::Plain;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    TextFit fit = TextFit::Elide;
    QColor color = Qt::black;
    QColor fill; // box: invalid for none
    double penWidth = 0.25;
    int measure = 0;           // Count, Percent, Bar: which count of the summary section (0: every record)
    bool percentScale = false; // Bar: the full width is all of the group's records, not the largest group
    QString name;              // Group, Count, Percent: the column's name when the report is saved as Excel
};

struct LayoutBand {
    enum Kind { ReportHeader, PageHeader, Detail, PageFooter, ReportFooter, Count };
    bool present = false;
    double height = 0;
    bool newPage = false; // detail only: every record starts a page of its own
    std::vector<LayoutElement> elements;
};

// A count that a summary section keeps for every group: the records the formula selects, or with
// the empty formula every record of the group.
struct SummaryMeasure {
    QString formula;
    std::shared_ptr<const SelectionFormula> selection; // null for the empty formula
};

// A summary section: the selected records grouped by the values of one field, one row band per
// group, with counts of the records of each group (see docs/report-layout.md).
struct SummarySection {
    enum Part { Header, Row, Footer, PartCount };
    QString title; // the sheet's name when the report is saved as Excel
    int field = -1;
    std::vector<SummaryMeasure> measures; // measures[0] counts every record
    std::array<LayoutBand, PartCount> bands;

    const LayoutBand& band(Part part) const { return bands[part]; }
    // The position of the measure with this formula, added when new.
    int measureOf(const QString& formula, const TableSchema& table);
};

struct ReportLayout {
    QString title;
    QString folder; // where the layout file is: a picture's file is found from here
    const TableSchema* table = nullptr;
    QSizeF pageSize{210, 297};
    QMarginsF margins{15, 15, 15, 15};
    QString selection; // the layout's own selection formula; a job's formula replaces it
    FontSpec font{QStringLiteral("DejaVu Sans"), 10, false, false};
    std::array<LayoutBand, LayoutBand::Count> bands;
    // Printed after the detail bands, before the report footer, in the order written.
    std::vector<SummarySection> summaries;

    const LayoutBand& band(LayoutBand::Kind kind) const { return bands[kind]; }
    QSizeF bodySize() const {
        return {pageSize.width() - margins.left() - margins.right(),
                pageSize.height() - margins.top() - margins.bottom()};
    }
    // Positions of the fields that the elements print, ascending, without repeats.
    std::vector<int> printedFields() const;
    // Positions of the fields that the summary sections group by or count with, ascending, without repeats.
    std::vector<int> summaryFields() const;

    // Reads and checks a layout file; every failure is an EngineError naming the file (and the line).
    static ReportLayout load(const QString& path);
    // `name` is how messages name the source.
    static ReportLayout parse(const QString& text, const QString& name);
};
