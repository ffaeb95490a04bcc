#pragma once

#include <QIcon>

// The program's icon in all its sizes. Its pictures are read only when a size is first asked for:
// reading the eight PNGs at start, before the first window is on the screen, took about a tenth
// of the program's start-up, and on most platforms nothing asks for them then.
namespace ProgramIcon {
QIcon make();
} // namespace ProgramIcon
