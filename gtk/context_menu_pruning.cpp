/*
 * Fits WebKit's context menu to the shell's plan. pruneContextMenu takes a snapshot of the menu's
 * items, translates them through contextMenuEntryOf, and asks contextMenuEntriesKept about the
 * whole list at once, since that call takes ContextMenuEntry values and not WebKit items. Only
 * then does it edit the live menu, removing what is not kept and swapping the entries that have a
 * shell label for relabelled copies.
 */
#include "gtk/context_menu_pruning.h"

#include <string>
#include <vector>

namespace marovel {

// Several actions can map to one entry, so an entry cannot be turned back into its action. That is
// why pruneContextMenu reads the stock action from the item again when it relabels one.
ContextMenuEntry contextMenuEntryOf(WebKitContextMenuAction action) {
  using E = ContextMenuEntry;
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION:
      return E::Separator;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      return E::OpenLink;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      return E::OpenLinkInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      return E::DownloadLink;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return E::CopyLink;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      return E::OpenImageInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      return E::DownloadImage;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      return E::CopyImage;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
      return E::CopyImageAddress;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      return E::OpenFrameInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      return E::GoBack;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      return E::GoForward;
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      return E::Stop;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return E::Reload;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return E::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return E::Cut;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return E::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
      return E::PasteAsPlainText;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      return E::Delete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return E::SelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      return E::InputMethods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
      return E::Unicode;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return E::InsertEmoji;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      return E::SpellingGuess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
      return E::NoSpellingGuesses;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      return E::IgnoreSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      return E::LearnSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return E::IgnoreGrammar;
    // The font submenu and the single styles fold into one value, so the plan cannot tell Bold
    // from Italic.
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
      return E::TextStyle;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return E::InspectElement;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      return E::OpenVideoInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      return E::OpenAudioInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
      return E::CopyMediaLink;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      return E::DownloadMedia;
    // Playback, looping, controls and fullscreen likewise reach the plan as one value.
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
      return E::MediaControl;
    // Custom items land here, as does any action WebKit adds that has no case above. With this
    // default in place the compiler does not point out such an action.
    default:
      return E::Other;
  }
}

void pruneContextMenu(WebKitContextMenu* menu) {
  // The two vectors run in parallel: entries[i] describes items[i]. The edits below go by this
  // snapshot because removing an item while walking the GList would pull the current node away.
  std::vector<WebKitContextMenuItem*> items;
  std::vector<ContextMenuEntry> entries;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    items.push_back(entry);
    entries.push_back(webkit_context_menu_item_is_separator(entry)
                          ? ContextMenuEntry::Separator
                          : contextMenuEntryOf(webkit_context_menu_item_get_stock_action(entry)));
  }
  // Indexed by i below, so it must hold one flag for each entry, in the same order.
  const std::vector<bool> kept = contextMenuEntriesKept(entries);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!kept[i]) {
      webkit_context_menu_remove(menu, items[i]);
      continue;
    }
    const auto label = contextMenuEntryLabel(entries[i]);
    // An entry without a shell label keeps WebKit's own item and text.
    if (!label) continue;
    // The same action under the shell's label, in the same place.
    const std::string text(*label);
    // Looked up in the live list, because i goes stale once something has been removed. With A, B
    // and C in the menu and A taken out, C has i = 2 but position 1.
    const gint position = g_list_index(webkit_context_menu_get_items(menu), items[i]);
    webkit_context_menu_insert(
        menu,
        webkit_context_menu_item_new_from_stock_action_with_label(
            webkit_context_menu_item_get_stock_action(items[i]), text.c_str()),
        position);
    // The copy now sits at the old item's position and the old item one further down; removal goes
    // by pointer, so that shift does no harm. It comes last because the stock action is read from
    // the old item just above.
    webkit_context_menu_remove(menu, items[i]);
  }
}

}  // namespace marovel
