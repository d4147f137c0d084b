/*
 * Decides which entries of the engine's context menu stay and which get another label. The filter
 * makes one pass over the menu and returns flags parallel to it, leaving the menu itself
 * untouched.
 */
#include "window/context_menu_entry.h"

namespace marovel {

bool contextMenuEntryWorks(ContextMenuEntry kind) {
  switch (kind) {
    case ContextMenuEntry::OpenLinkInNewWindow:
    case ContextMenuEntry::OpenImageInNewWindow:
    case ContextMenuEntry::OpenFrameInNewWindow:
    case ContextMenuEntry::OpenVideoInNewWindow:
    case ContextMenuEntry::OpenAudioInNewWindow:
    case ContextMenuEntry::InspectElement:
      return false;
    // Separators and unknown entries land here too; the filter handles separators before it asks.
    default:
      return true;
  }
}

std::optional<std::string_view> contextMenuEntryLabel(ContextMenuEntry kind) {
  if (kind == ContextMenuEntry::DownloadImage) return "Save Image";
  return std::nullopt;
}

std::vector<bool> contextMenuEntriesKept(const std::vector<ContextMenuEntry>& menu) {
  std::vector<bool> kept(menu.size(), false);
  const std::size_t none = menu.size();
  bool entryBefore = false;  // a kept entry since the menu began
  std::size_t pendingSeparator = none;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (menu[i] == ContextMenuEntry::Separator) {
      // Of several separators in a row the first is remembered. Separator, Reload, Separator,
      // InspectElement, Separator, Copy, Separator keeps Reload, the separator right after it, and
      // Copy.
      if (entryBefore && pendingSeparator == none) pendingSeparator = i;
      continue;
    }
    if (!contextMenuEntryWorks(menu[i])) continue;
    // A separator stands only once an entry follows it.
    if (pendingSeparator != none) kept[pendingSeparator] = true;
    pendingSeparator = none;
    kept[i] = true;
    entryBefore = true;
  }
  return kept;
}

}  // namespace marovel
