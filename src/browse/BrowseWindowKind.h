#pragma once

#include "DataSession.h"
#include "Schema.h"

#include <QString>
#include <optional>
#include <vector>

// What makes one browse window differ from the others: its table, texts, size and dialogs.
struct BrowseWindowKind {
    enum class Display { ParticipantTabs, Grid };
    enum class Navigation { Buttons, ButtonsAndBar };

    QString name;
    const TableSchema* table;
    // The shared record source the window shows, or none: a record source of its own.
    std::optional<SharedSource> shared;
    QString caption;
    int widthTwips;
    int heightTwips;
    Display display;
    Navigation navigation;
    QString keyField;
    QString searchPrompt;
    QString emptyTableMessage;
    QString confirmation;
    QString confirmationTitle;
    QString addDialog;
    QString editDialog;
    QString gridName;   // what a screen reader calls the grid
    QString exportName; // what an export of the table holds, for its dialog and file: "Data Peserta"
};

namespace BrowseWindowKinds {
const BrowseWindowKind& participants();
const BrowseWindowKind& results();
const BrowseWindowKind& materials();
const BrowseWindowKind& units();
// The four, in the order of the File menu.
const std::vector<const BrowseWindowKind*>& all();
// The window that shows a shared record source.
const BrowseWindowKind& showing(SharedSource source);
} // namespace BrowseWindowKinds

// The texts every browse window shares.
namespace BrowseTexts {
inline const QString atFirst = QStringLiteral("Sudah di data pertama");
inline const QString atLast = QStringLiteral("Sudah di data terakhir");
inline const QString nothingSearched = QStringLiteral("Tidak ada data yang dicari");
inline const QString notFound = QStringLiteral("Data yang dicari tidak ada dalam DataBase");
inline const QString searchTitle = QStringLiteral("PENCARIAN");
} // namespace BrowseTexts
