/*
 * Describes the four add and edit dialogs for materials and units as data, and registers a maker
 * for each under its window name. When a maker runs, it passes its table entry to makeDialog,
 * which picks the add or edit class; captions, control names, sizes and the record source come
 * from the entry. A further dialog of this family needs only another entry.
 */
#include "MasterDataDialogKinds.h"

#include "WindowRegistry.h"

namespace MasterData {
// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid for the makers.
const std::vector<MasterDataDialogKind>& kinds() {
    using Kind = MasterDataDialogKind::Kind;
    // The material edit dialog calls its name box txtunit, like the unit dialogs.
    static const std::vector<MasterDataDialogKind> table{
        {
            .windowName = QStringLiteral("frmadd"),
            .kind = Kind::Add,
            .caption = QStringLiteral("INPUT MATERI"),
            .records = SharedSource::Materials,
            .keyField = QStringLiteral("Kode_Materi"),
            .codeBox = QStringLiteral("txtkode"),
            .nameBox = QStringLiteral("txtmateri"),
            .codeLabel = QStringLiteral("KODE MATERI"),
            .nameLabel = QStringLiteral("MATERI"),
            .widthTwips = 3735,
            .heightTwips = 2220,
        },
        {
            .windowName = QStringLiteral("frmedit"),
            .kind = Kind::Edit,
            .caption = QStringLiteral("EDIT MATERI"),
            .records = SharedSource::Materials,
            .keyField = QStringLiteral("Kode_Materi"),
            .codeBox = QStringLiteral("txtkode"),
            .nameBox = QStringLiteral("txtunit"),
            .codeLabel = QStringLiteral("KODE MATERI"),
            .nameLabel = QStringLiteral("MATERI"),
            .widthTwips = 3810,
            .heightTwips = 1995,
        },
        {
            .windowName = QStringLiteral("frmaddunit"),
            .kind = Kind::Add,
            .caption = QStringLiteral("INPUT UNIT"),
            .records = SharedSource::Units,
            .keyField = QStringLiteral("Kode_Unit"),
            .codeBox = QStringLiteral("txtkode"),
            .nameBox = QStringLiteral("txtunit"),
            .codeLabel = QStringLiteral("KODE UNIT"),
            .nameLabel = QStringLiteral("NAMA UNIT"),
            .widthTwips = 3855,
            .heightTwips = 2010,
        },
        {
            .windowName = QStringLiteral("frmeditunit"),
            .kind = Kind::Edit,
            .caption = QStringLiteral("EDIT "),
            .records = SharedSource::Units,
            .keyField = QStringLiteral("Kode_Unit"),
            .codeBox = QStringLiteral("txtkode"),
            .nameBox = QStringLiteral("txtunit"),
            .codeLabel = QStringLiteral("KODE UNIT"),
            .nameLabel = QStringLiteral("NAMA UNIT"),
            .widthTwips = 3780,
            .heightTwips = 2040,
        },
    };
    return table;
}

DiklatWindow* makeDialog(const MasterDataDialogKind& kind, WindowContext context) {
    // Only the class depends on this value. The entry frmaddunit, for example, gives a
    // MasterDataAddDialog working on SharedSource::Units with the key Kode_Unit.
    if (kind.kind == MasterDataDialogKind::Kind::Add)
        return new MasterDataAddDialog(kind, context);
    return new MasterDataEditDialog(kind, context);
}

void registerDialogs(WindowContext context) {
    // `kind` refers to the table entry itself, so capturing it by reference outlasts the loop; a
    // loop variable holding a copy would leave the makers with a dangling reference. The context
    // is captured by value because this parameter ends with the call.
    for (const MasterDataDialogKind& kind : kinds())
        context.windows.add(kind.windowName, [&kind, context] { return makeDialog(kind, context); });
}
} // namespace MasterData
