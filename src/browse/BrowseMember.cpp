/*
 * Describes the four browse windows as constant data: table, size, layout, key field, texts and
 * the names of the dialogs for adding and editing. Each description is a function-local static,
 * built on the first call and returned by reference, so its address identifies it and stays valid
 * until the program's statics are destroyed. all() gathers those addresses in a fixed order, and
 * showing() searches that list for the member bound to a shared source.
 */
#include "BrowseMember.h"

namespace BrowseMembers {
// The one member shown as participant tabs instead of a plain grid. Sizes are in twips, 1440 to
// the inch: at 96 dpi, where a pixel is 15 twips, 11835 by 7860 makes 789 by 524 pixels.
const BrowseMember& participants() {
    static const BrowseMember member{
        .name = QStringLiteral("frmdnp"),
        .table = &Schema::tdnp(),
        .shared = SharedSource::Participants,
        .caption = QStringLiteral("Form1"),
        .widthTwips = 11835,
        .heightTwips = 7860,
        .display = BrowseMember::Display::ParticipantTabs,
        .navigation = BrowseMember::Navigation::Buttons,
        .keyField = QStringLiteral("NIP"),
        .searchPrompt = QStringLiteral("Ketikan NIP"),
        .emptyTableMessage = QStringLiteral("Tidak ada Data dalam database"),
        .confirmation = QStringLiteral("Yakin Mau di hapus"),
        .confirmationTitle = QStringLiteral("PEERHATIAN"),
        .addDialog = QStringLiteral("frmbarudnp"),
        .editDialog = QStringLiteral("frmeditdnp"),
        .gridName = QStringLiteral("Tabel peserta"),
        .exportName = QStringLiteral("Data Peserta"),
    };
    return member;
}

// The one member whose navigation has a bar besides the buttons.
const BrowseMember& results() {
    static const BrowseMember member{
        .name = QStringLiteral("frmgaya"),
        .table = &Schema::tspp(),
        // Its record source is its own: the result dialogs read Tspp through theirs.
        .shared = std::nullopt,
        .caption = QStringLiteral("Form1"),
        .widthTwips = 9570,
        .heightTwips = 6345,
        .display = BrowseMember::Display::Grid,
        .navigation = BrowseMember::Navigation::ButtonsAndBar,
        .keyField = QStringLiteral("NIP"),
        .searchPrompt = QStringLiteral("Ketikan NIP"),
        .emptyTableMessage = QStringLiteral("Tidak ada data dalam database"),
        .confirmation = QStringLiteral("Yakin  mau Dihapus ?"),
        .confirmationTitle = QStringLiteral("PERHATIAN"),
        .addDialog = QStringLiteral("frmaddspp"),
        .editDialog = QStringLiteral("frmeditspp"),
        .gridName = QStringLiteral("Tabel hasil pelatihan"),
        .exportName = QStringLiteral("Data Hasil Pelatihan"),
    };
    return member;
}

// keyField and searchPrompt belong together: the prompt has to ask for the field named as key,
// here Kode_Materi.
const BrowseMember& materials() {
    static const BrowseMember member{
        .name = QStringLiteral("frmmateri"),
        .table = &Schema::tmateri(),
        .shared = SharedSource::Materials,
        .caption = QStringLiteral("MATERI"),
        .widthTwips = 6585,
        .heightTwips = 5550,
        .display = BrowseMember::Display::Grid,
        .navigation = BrowseMember::Navigation::Buttons,
        .keyField = QStringLiteral("Kode_Materi"),
        .searchPrompt = QStringLiteral("Ketikan Kode materi"),
        .emptyTableMessage = QStringLiteral("Tidak Ada Data dalam database"),
        .confirmation = QStringLiteral("Yakin Mau Dihapus ?"),
        .confirmationTitle = QStringLiteral("PERHATIAN"),
        .addDialog = QStringLiteral("frmadd"),
        .editDialog = QStringLiteral("frmedit"),
        .gridName = QStringLiteral("Tabel materi"),
        .exportName = QStringLiteral("Data Materi"),
    };
    return member;
}

const BrowseMember& units() {
    // `table` holds only an address, so the object Schema::tunit() returns has to live as long as
    // this static.
    static const BrowseMember member{
        .name = QStringLiteral("frmunit"),
        .table = &Schema::tunit(),
        .shared = SharedSource::Units,
        .caption = QStringLiteral("UNIT"),
        .widthTwips = 6930,
        .heightTwips = 4365,
        .display = BrowseMember::Display::Grid,
        .navigation = BrowseMember::Navigation::Buttons,
        .keyField = QStringLiteral("Kode_Unit"),
        .searchPrompt = QStringLiteral("Ketikan Kode Unit"),
        .emptyTableMessage = QStringLiteral("Tidak ada data dalam database"),
        .confirmation = QStringLiteral("Yakin  mau Dihapus ?"),
        .confirmationTitle = QStringLiteral("PERHATIAN"),
        .addDialog = QStringLiteral("frmaddunit"),
        .editDialog = QStringLiteral("frmeditunit"),
        .gridName = QStringLiteral("Tabel unit"),
        .exportName = QStringLiteral("Data Unit"),
    };
    return member;
}

const std::vector<const BrowseMember*>& all() {
    // Taking the addresses calls the four functions, so each member is built before the list that
    // points to it.
    static const std::vector<const BrowseMember*> members{&participants(), &results(), &materials(), &units()};
    return members;
}

const BrowseMember& showing(SharedSource source) {
    for (const BrowseMember* member : all()) {
        // An empty `shared` equals no source, so results() is passed over. For SharedSource::Units
        // the loop passes three members and returns the fourth, units().
        if (member->shared == source)
            return *member;
    }
    // Reached only for a source that no member names; the function still has to return a reference
    // to some member.
    return participants();
}
} // namespace BrowseMembers
