#pragma once

#include "MasterDataDialog.h"
#include "WindowContext.h"

#include <vector>

class DiklatWindow;

namespace MasterData {
// frmadd, frmedit, frmaddunit, frmeditunit.
const std::vector<MasterDataDialogKind>& kinds();
DiklatWindow* makeDialog(const MasterDataDialogKind& kind, WindowContext context);
// Registers the four dialogs under their names.
void registerDialogs(WindowContext context);
} // namespace MasterData
