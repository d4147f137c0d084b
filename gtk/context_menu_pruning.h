#pragma once

#include <webkit2/webkit2.h>

#include "window/context_menu_entry.h"

namespace marovel {

// The engine's stock menu action in the shell's terms.
ContextMenuEntry contextMenuEntryOf(WebKitContextMenuAction action);

// Takes out of `menu` what the shell's menu plan leaves out.
void pruneContextMenu(WebKitContextMenu* menu);

}  // namespace marovel
