/*
 * Finds the command named by the first argument and runs it, turning its failures into a message
 * and an exit code. One table drives both the help text and the dispatch, so an entry there is
 * enough to make a command listed and callable. Two internal commands are tested separately and
 * stay out of that table. A command gets the arguments after its own name, the shared settings and
 * the three streams; it reports trouble by throwing, and its return value becomes the exit code.
 */
#include "AdminTool.h"

#include "DataError.h"
#include "ImportMdb.h"
#include "Settings.h"

#include <new>

namespace {
// Lists the commands in the order of the table.
void printHelp(QTextStream& out) {
    out << "Pemakaian: diklat-admin PERINTAH [PILIHAN]\n\n"
        << "Perintah:\n";
    for (const auto& command : adminCommands()) {
        // The space is added only when there are arguments, so a command without any shows its
        // bare name.
        const QString line = command.name + (command.usage.isEmpty() ? QString() : QLatin1Char(' ') + command.usage);
        // Pads to 36 columns but does not cut. "config [KUNCI [NILAI]]" has 22 characters and gets
        // 14 spaces, while the longer line for init stays whole and pushes its summary to the
        // right.
        out << "  " << line.leftJustified(36) << ' ' << command.summary << '\n';
    }
    out << "\n  --help                               tampilkan bantuan ini\n";
}
} // namespace

const std::vector<AdminCommand>& adminCommands() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. A new command needs an entry here and a function with the signature of
    // AdminCommand::run, declared in AdminTool.h. Names must be unique, because the search in
    // runAdmin stops at the first match. The usage text is for display only: each command parses
    // its own arguments, so a changed option has to be changed in both places.
    static const std::vector<AdminCommand> commands{
        {QStringLiteral("init"), QStringLiteral("[--server URI] [--demo] [--if-missing]"),
         QStringLiteral("buat folder data dan DIKLAT.mdb kosong, atau keempat tabel di server PostgreSQL "
                        "(--demo: dengan data contoh; --if-missing: lewati bila sudah ada)"),
         runInit},
        {QStringLiteral("config"), QStringLiteral("[KUNCI [NILAI]]"),
         QStringLiteral("tampilkan atau ubah pengaturan (folder data, judul, biodata pembuat)"), runConfig},
        {QStringLiteral("login"), QStringLiteral("set PENGGUNA | clear"),
         QStringLiteral("atur pengguna dan kata sandi jendela login (kata sandi ditanyakan tanpa tampil, "
                        "atau dibaca dari masukan standar), atau hapus keduanya"),
         runLogin},
        {QStringLiteral("import-mdb"), QStringLiteral("SUMBER"),
         QStringLiteral("pindahkan data dari DIKLAT.mdb program lama (Access) ke DIKLAT.mdb baru di folder data"),
         runImportMdb},
        {QStringLiteral("copy"), QStringLiteral("SUMBER TUJUAN"),
         QStringLiteral("salin keempat tabel antara berkas SQLite dan server postgresql:// (ke arah mana pun) "
                        "ke tujuan yang kosong, urutan dan setiap nilai tetap"),
         runCopy},
        {QStringLiteral("reports"), QString(),
         QStringLiteral("pasang tata letak laporan ke folder data (salinan yang sudah ada tidak ditimpa)"), runReports},
        {QStringLiteral("report"), QStringLiteral("NAMA [--formula RUMUS] --pdf BERKAS"),
         QStringLiteral("cetak laporan spp, crbukti, buktipeserta atau ringkasan ke berkas PDF"), runReport},
        {QStringLiteral("export"), QStringLiteral("TABEL (--xlsx BERKAS | --csv BERKAS)"),
         QStringLiteral("ekspor tabel Tdnp, Tspp, Tmateri atau Tunit ke berkas Excel atau CSV"), runExport},
        {QStringLiteral("impor"), QStringLiteral("TABEL BERKAS [--lembar NAMA] [--lewati-salah] [--tambah-daftar]"),
         QStringLiteral("impor baris berkas Excel (.xlsx) atau CSV ke tabel Tdnp, Tspp, Tmateri atau Tunit, semua "
                        "atau tidak sama sekali (--lewati-salah: simpan baris yang benar, yang ditolak ditulis ke "
                        "BERKAS-ditolak.csv; --tambah-daftar: tambahkan unit dan materi yang belum ada)"),
         runImportTable},
        {QStringLiteral("backup"), QStringLiteral("[BERKAS]"),
         QStringLiteral("buat salinan DIKLAT.mdb yang utuh, juga selagi program dipakai (bawaan: "
                        "backup/DIKLAT-cadangan-TANGGAL-JAM.mdb di folder data)"),
         runBackup},
        {QStringLiteral("restore"), QStringLiteral("BERKAS [--allow-empty]"),
         QStringLiteral("pulihkan DIKLAT.mdb dari salinan yang utuh (program harus ditutup; berkas sekarang "
                        "disimpan sebagai DIKLAT-sebelum-pulih-TANGGAL-JAM.mdb; --allow-empty: juga salinan "
                        "tanpa peserta dan hasil)"),
         runRestore},
        {QStringLiteral("upgrade"), QString(),
         QStringLiteral("perbarui susunan basis data ke versi program ini (berkas SQLite disalin dulu ke "
                        "backup/DIKLAT-sebelum-versi-N-TANGGAL-JAM.mdb); program juga melakukannya sendiri"),
         runUpgrade},
        {QStringLiteral("kunci"), QStringLiteral("buat | publik | cadangan BERKAS | pulihkan BERKAS"),
         QStringLiteral("kunci tanda tangan sertifikat kantor: buat, cetak kunci publiknya, simpan cadangannya "
                        "(terkunci kata sandi) atau pulihkan dari cadangan"),
         runKeys},
        {QStringLiteral("sertifikat"), QStringLiteral("[--nip NIP | --formula RUMUS] --pdf BERKAS"),
         QStringLiteral("terbitkan dan cetak sertifikat hasil pelatihan yang LULUS ke berkas PDF (bawaan: semua "
                        "hasil)"),
         runCertificates},
        {QStringLiteral("periksa"), QStringLiteral("(TEKS | BERKAS | -) [--kunci KUNCI-PUBLIK] [--tanpa-register]"),
         QStringLiteral("periksa keaslian sertifikat dari teks kode QR-nya, atau dari gambar PNG/JPEG atau PDF "
                        "sertifikat yang dicetak atau dipindai"),
         runCheck},
        {QStringLiteral("riwayat"),
         QStringLiteral("[--sejak TANGGAL] [--sampai TANGGAL] [--oleh PENGGUNA] [--csv BERKAS]"),
         QStringLiteral("tampilkan riwayat perubahan data (kapan, oleh siapa, tabel mana, isi sebelum dan "
                        "sesudahnya), atau tulis ke berkas CSV"),
         runHistory},
    };
    return commands;
}

// Exit codes: 0 for help that was asked for, 1 for a command that failed with one of the errors
// caught here, 2 for a missing or unknown command. Otherwise the code is whatever the command
// returned.
int runAdmin(const QStringList& args, Settings& settings, AdminIo& io) {
    // Tested before the table because it has no entry there. It needs exactly one argument after
    // the name; with another count it falls through and ends as an unknown command. It has a try
    // block of its own since the handlers in the loop below do not cover it.
    if (args.size() == 2 && args.first() == QLatin1String("__baca-qr")) {
        try {
            return runReadCodes(args.mid(1), settings, io);
        } catch (const AdminError& error) {
            io.err << "diklat-admin: " << error.text() << '\n';
            return 1;
        }
    }
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
        args.first() == QLatin1String("help")) {
        printHelp(io.out);
        // Both cases print the same help on standard output, but a call without arguments counts
        // as wrong use, so a script that forgot the command does not see success.
        return args.isEmpty() ? 2 : 0;
    }
    // Also outside the table. It receives neither the settings nor the streams, and its result is
    // the exit code.
    if (args.first() == QLatin1String(ImportMdb::readerCommand))
        return ImportMdb::readInChild(args.mid(1));
    for (const auto& command : adminCommands()) {
        if (command.name != args.first())
            continue;
        // Looks at every argument and comes before the run, so "init --demo --help" prints the
        // usage of init and creates nothing.
        if (args.contains(QLatin1String("--help"))) {
            io.out << "Pemakaian: diklat-admin " << command.name << ' ' << command.usage << '\n'
                   << command.summary << '\n';
            return 0;
        }
        try {
            // mid(1) drops the command's name, so args[0] inside a command is its first real
            // argument.
            return command.run(args.mid(1), settings, io);
        } catch (const AdminError& error) {
            // The error texts are already worded for the user, so only the tool's name is put in
            // front.
            io.err << "diklat-admin: " << error.text() << '\n';
        } catch (const DataError& error) {
            // Commands may let database errors through; they are reported here in the same form as
            // an AdminError.
            io.err << "diklat-admin: " << error.text() << '\n';
        } catch (const std::bad_alloc&) {
            // Memory can run out on large data, and bad_alloc has no text for the user, so the
            // message is made here with the command's name.
            io.err << "diklat-admin: memori komputer tidak cukup untuk perintah " << command.name << ".\n";
        }
        // Reached only after one of the handlers above, since a normal run has already returned.
        return 1;
    }
    // No entry matched. The message goes to the error stream, which keeps standard output empty
    // for a caller that reads it.
    io.err << "diklat-admin: perintah tidak dikenal: " << args.first() << "\n"
           << "Lihat 'diklat-admin --help'.\n";
    return 2;
}
