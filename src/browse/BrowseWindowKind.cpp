/*
 * Supplies the fixed descriptions that make one BrowseWindow class serve the participants,
 * results, materials and units tables. Each description is built inside its own function when
 * first asked for, and the same object is returned from then on, so a caller may keep the
 * reference, as BrowseWindow does in kind_. all() gathers their addresses into one list, and
 * showing() walks that list to get from a shared record source back to the window that displays
 * it.
 */
#include "BrowseWindowKind.h"

namespace BrowseWindowKinds {
const BrowseWindowKind& participants() {
    // Built on the first call rather than at program start, so the call to Schema::tdnp() does not
    // depend on the order in which source files are initialized. The designated initializers must
    // stay in the order in which BrowseWindowKind declares its fields.
    static const BrowseWindowKind member{
        .name = QStringLiteral("frmdnp"),
        .table = &Schema::tdnp(),
        .shared = SharedSource::Participants,
        .caption = QStringLiteral("Form1"),
        .widthTwips = 11835,
        .heightTwips = 7860,
        .display = BrowseWindowKind::Display::ParticipantTabs,
        .navigation = BrowseWindowKind::Navigation::Buttons,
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

const BrowseWindowKind& results() {
    // Sizes are in twips, 1440 to the inch: at 96 pixels to the inch, 9570 by 6345 twips come to
    // 638 by 423 pixels.
    static const BrowseWindowKind member{
        .name = QStringLiteral("frmgaya"),
        .table = &Schema::tspp(),
        // Its record source is its own: the result dialogs read Tspp through theirs.
        .shared = std::nullopt,
        .caption = QStringLiteral("Form1"),
        .widthTwips = 9570,
        .heightTwips = 6345,
        .display = BrowseWindowKind::Display::Grid,
        .navigation = BrowseWindowKind::Navigation::ButtonsAndBar,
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

const BrowseWindowKind& materials() {
    // keyField has to name a field of the table given here, because HistoryWindow looks it up in
    // that table's schema.
    static const BrowseWindowKind member{
        .name = QStringLiteral("frmmateri"),
        .table = &Schema::tmateri(),
        .shared = SharedSource::Materials,
        .caption = QStringLiteral("MATERI"),
        .widthTwips = 6585,
        .heightTwips = 5550,
        .display = BrowseWindowKind::Display::Grid,
        .navigation = BrowseWindowKind::Navigation::Buttons,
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

const BrowseWindowKind& units() {
    // A SharedSource value should stand in one description only: showing() returns the first match
    // and would not reach a second.
    static const BrowseWindowKind member{
        .name = QStringLiteral("frmunit"),
        .table = &Schema::tunit(),
        .shared = SharedSource::Units,
        .caption = QStringLiteral("UNIT"),
        .widthTwips = 6930,
        .heightTwips = 4365,
        .display = BrowseWindowKind::Display::Grid,
        .navigation = BrowseWindowKind::Navigation::Buttons,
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

const std::vector<const BrowseWindowKind*>& all() {
    // The pointers stay valid because they point to the static objects of the functions above. The
    // first call builds whichever of the four do not exist yet.
    static const std::vector<const BrowseWindowKind*> members{&participants(), &results(), &materials(), &units()};
    return members;
}

const BrowseWindowKind& showing(SharedSource source) {
    for (const BrowseWindowKind* member : all()) {
        // An empty optional never equals a value, so results() is passed over: for
        // SharedSource::Materials the loop rejects participants and results, then returns
        // materials.
        if (member->shared == source)
            return *member;
    }
    // A source that no description names ends here, so the caller gets a valid reference in that
    // case too.
    return participants();
}
} // namespace BrowseWindowKinds
