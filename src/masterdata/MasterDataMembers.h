#pragma once

#include "MasterDataDialog.h"
#include "WindowContext.h"

#include <vector>

class DiklatWindow;

namespace MasterData {
// frmadd, frmedit, frmaddunit, frmeditunit.
const std::vector<MasterDataMember>& members();
DiklatWindow* makeDialog(const MasterDataMember& member, WindowContext context);
// Registers the four dialogs under their names.
void registerDialogs(WindowContext context);
} // namespace MasterData
