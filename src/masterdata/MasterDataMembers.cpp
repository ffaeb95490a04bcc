/*
 * Keeps a table of four add and edit dialogs and registers a maker for each, which builds the
 * dialog from its table row when called.
 */
#include "MasterDataMembers.h"

#include "WindowRegistry.h"

namespace MasterData {
// Values are given by position, so each row must follow the declaration order of MasterDataMember;
// swapping two neighbouring strings would still compile.
const std::vector<MasterDataMember>& members() {
    using Kind = MasterDataMember::Kind;
    // The material edit dialog calls its name box txtunit, like the unit dialogs.
    static const std::vector<MasterDataMember> table{
        {QStringLiteral("frmadd"), Kind::Add, QStringLiteral("INPUT MATERI"), QStringLiteral("frmmateri"),
         QStringLiteral("Kode_Materi"), QStringLiteral("txtkode"), QStringLiteral("txtmateri"),
         QStringLiteral("KODE MATERI"), QStringLiteral("MATERI"), 3735, 2220},
        {QStringLiteral("frmedit"), Kind::Edit, QStringLiteral("EDIT MATERI"), QStringLiteral("frmmateri"),
         QStringLiteral("Kode_Materi"), QStringLiteral("txtkode"), QStringLiteral("txtunit"),
         QStringLiteral("KODE MATERI"), QStringLiteral("MATERI"), 3810, 1995},
        {QStringLiteral("frmaddunit"), Kind::Add, QStringLiteral("INPUT UNIT"), QStringLiteral("frmunit"),
         QStringLiteral("Kode_Unit"), QStringLiteral("txtkode"), QStringLiteral("txtunit"), QStringLiteral("KODE UNIT"),
         QStringLiteral("NAMA UNIT"), 3855, 2010},
        {QStringLiteral("frmeditunit"), Kind::Edit, QStringLiteral("EDIT "), QStringLiteral("frmunit"),
         QStringLiteral("Kode_Unit"), QStringLiteral("txtkode"), QStringLiteral("txtunit"), QStringLiteral("KODE UNIT"),
         QStringLiteral("NAMA UNIT"), 3780, 2040},
    };
    return table;
}

// The dialog is created without a parent, since none is passed to the constructor.
DiklatWindow* makeDialog(const MasterDataMember& member, WindowContext context) {
    if (member.kind == MasterDataMember::Kind::Add)
        return new MasterDataAddDialog(member, context);
    return new MasterDataEditDialog(member, context);
}

void registerDialogs(WindowContext context) {
    // The makers keep references to the rows, which works because the table is static and `member`
    // is bound to the row, not to a copy.
    for (const MasterDataMember& member : members())
        context.windows.add(member.windowName, [&member, context] { return makeDialog(member, context); });
}
} // namespace MasterData
