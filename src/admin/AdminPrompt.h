#pragma once

#include "AdminTool.h"

#include <QString>
#include <optional>

// Secrets typed for the admin tool (a login's password, a key backup's passphrase): on a terminal
// without echo, from scripts as the first line of standard input. Never shown, wiped after use.
namespace AdminPrompt {

bool inputIsTerminal(const AdminIo& io);
// One line typed on the terminal without echo; nothing at the end of input.
std::optional<QString> readHidden(AdminIo& io, const QString& prompt);
// Asked twice on the terminal; throws AdminError with `mismatch` when the two differ, or when nothing
// was typed.
QString askTwice(AdminIo& io, const QString& prompt, const QString& again, const QString& mismatch);
// The first line of standard input; throws AdminError with `missing` when there is none.
QString readLine(AdminIo& io, const QString& missing);

} // namespace AdminPrompt
