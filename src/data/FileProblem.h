#pragma once

#include <QString>

// Why a file or folder could not be opened, read or written, from the error number the system gave,
// worded for the clerk: what is wrong, and what to do about it. The two halves are kept apart so a
// message can name the file between them.
namespace FileProblem {

// A clause such as "tidak ada izin" or "jalurnya berupa tautan simbolik yang melingkar".
QString cause(int error);
// A sentence saying what to do, such as "Kosongkan sebagian disk, lalu coba lagi."
QString remedy(int error);
// Both, as "(cause). remedy"; for the end of a message that named the file.
QString explained(int error);

// The error a plain open of `path` for reading gives now; 0 when it opens. A path whose last part is
// a link to nothing gives ENOENT with `danglingLink` set.
int openError(const QString& path, bool* danglingLink = nullptr);
// The error looking at `folder` gives: 0 for a folder, ENOTDIR for something else.
int folderError(const QString& folder);
// True when `folder` lies on a file system mounted read-only.
bool onReadOnlyDisk(const QString& folder);

} // namespace FileProblem
