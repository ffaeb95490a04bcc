#pragma once

#include <QString>

namespace FileMoves {

// rename() that never replaces a file at `to`: between the last check and the move another program
// may have made one there. False, with errno set, when the move did not happen.
bool renameWithoutReplacing(const QString& from, const QString& to);

} // namespace FileMoves
