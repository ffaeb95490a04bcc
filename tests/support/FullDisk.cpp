#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {
constexpr const char* filler = ".isi-penuh";
}

FullDisk::FullDisk(bool filled) {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    folder_ = dir_.filePath(QStringLiteral("penuh"));
    QDir().mkpath(folder_);
    // Room for a small database and its journal before it is filled.
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=1m,mode=0755") == 0;
    if (filled)
        fill();
}

void FullDisk::fill() {
    full_ = true;
    if (!mounted_)
        return;
    // Fill it to the last block; what is left over is smaller than any write that follows.
    QFile fill(QDir(folder_).filePath(QLatin1String(filler)));
    if (!fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error("cannot fill the tmpfs");
    const QByteArray block(512, 'x');
    while (fill.write(block) == block.size()) {
    }
}

FullDisk::~FullDisk() {
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void FullDisk::makeRoom() {
    full_ = false;
    if (mounted_)
        QFile::remove(QDir(folder_).filePath(QLatin1String(filler)));
}

void FullDisk::prepare(QProcess& process) const {
    if (mounted_ || !full_)
        return;
    process.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
    });
}
