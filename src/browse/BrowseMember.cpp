#include "BrowseMember.h"

namespace BrowseMembers {
const BrowseMember& participants() {
    static const BrowseMember member{QStringLiteral("frmdnp"),
                                     &Schema::tdnp(),
                                     QStringLiteral("Form1"),
                                     11835,
                                     7860,
                                     BrowseMember::Display::ParticipantTabs,
                                     BrowseMember::Navigation::Buttons,
                                     QStringLiteral("NIP"),
                                     QStringLiteral("Ketikan NIP"),
                                     QStringLiteral("Tidak ada Data dalam database"),
                                     QStringLiteral("Yakin Mau di hapus"),
                                     QStringLiteral("PEERHATIAN"),
                                     QStringLiteral("frmbarudnp"),
                                     QStringLiteral("frmeditdnp"),
                                     QStringLiteral("Tabel peserta")};
    return member;
}

const BrowseMember& results() {
    static const BrowseMember member{QStringLiteral("frmgaya"),
                                     &Schema::tspp(),
                                     QStringLiteral("Form1"),
                                     9570,
                                     6345,
                                     BrowseMember::Display::Grid,
                                     BrowseMember::Navigation::ButtonsAndBar,
                                     QStringLiteral("NIP"),
                                     QStringLiteral("Ketikan NIP"),
                                     QStringLiteral("Tidak ada data dalam database"),
                                     QStringLiteral("Yakin  mau Dihapus ?"),
                                     QStringLiteral("PERHATIAN"),
                                     QStringLiteral("frmaddspp"),
                                     QStringLiteral("frmeditspp"),
                                     QStringLiteral("Tabel hasil pelatihan")};
    return member;
}

const BrowseMember& materials() {
    static const BrowseMember member{QStringLiteral("frmmateri"),
                                     &Schema::tmateri(),
                                     QStringLiteral("MATERI"),
                                     6585,
                                     5550,
                                     BrowseMember::Display::Grid,
                                     BrowseMember::Navigation::Buttons,
                                     QStringLiteral("Kode_Materi"),
                                     QStringLiteral("Ketikan Kode materi"),
                                     QStringLiteral("Tidak Ada Data dalam database"),
                                     QStringLiteral("Yakin Mau Dihapus ?"),
                                     QStringLiteral("PERHATIAN"),
                                     QStringLiteral("frmadd"),
                                     QStringLiteral("frmedit"),
                                     QStringLiteral("Tabel materi")};
    return member;
}

const BrowseMember& units() {
    static const BrowseMember member{QStringLiteral("frmunit"),
                                     &Schema::tunit(),
                                     QStringLiteral("UNIT"),
                                     6930,
                                     4365,
                                     BrowseMember::Display::Grid,
                                     BrowseMember::Navigation::Buttons,
                                     QStringLiteral("Kode_Unit"),
                                     QStringLiteral("Ketikan Kode Unit"),
                                     QStringLiteral("Tidak ada data dalam database"),
                                     QStringLiteral("Yakin  mau Dihapus ?"),
                                     QStringLiteral("PERHATIAN"),
                                     QStringLiteral("frmaddunit"),
                                     QStringLiteral("frmeditunit"),
                                     QStringLiteral("Tabel unit")};
    return member;
}

const std::vector<const BrowseMember*>& all() {
    static const std::vector<const BrowseMember*> members{&participants(), &results(), &materials(), &units()};
    return members;
}
} // namespace BrowseMembers
