#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace marovel {

// The kinds of entry a view's default context menu can hold, whatever the engine calls them.
enum class ContextMenuEntry {
  Separator,
  OpenLink,
  OpenLinkInNewWindow,
  DownloadLink,
  CopyLink,
  OpenImageInNewWindow,
  DownloadImage,
  CopyImage,
  CopyImageAddress,
  OpenFrameInNewWindow,
  OpenVideoInNewWindow,
  OpenAudioInNewWindow,
  CopyMediaLink,
  DownloadMedia,
  MediaControl,  // play, pause, mute, loop, controls, full screen
  GoBack,
  GoForward,
  Stop,
  Reload,
  Copy,
  Cut,
  Paste,
  PasteAsPlainText,
  Delete,
  SelectAll,
  InputMethods,
  Unicode,
  InsertEmoji,
  SpellingGuess,
  NoSpellingGuesses,
  IgnoreSpelling,
  LearnSpelling,
  IgnoreGrammar,
  TextStyle,  // the font menu and bold, italic, underline, outline
  InspectElement,
  Other,  // anything the shell does not know; left as the engine made it
};

// Whether an entry of `kind` can do anything in this shell. Nothing opens a second window, and
// the build has no inspector, so entries that would do either are dead.
bool contextMenuEntryWorks(ContextMenuEntry kind);

// Which of `menu`'s entries, in order, stay: those that work, with the separators between them
// that still separate something (none first, last or twice in a row).
std::vector<bool> contextMenuEntriesKept(const std::vector<ContextMenuEntry>& menu);

// The label an entry of `kind` shows instead of the engine's, where the engine's would promise
// what the shell does not do: images are saved without asking where ("Save Image", not
// "Save Image As…").
std::optional<std::string_view> contextMenuEntryLabel(ContextMenuEntry kind);

// The shell's own entry, after the engine's, for a page of a web site.
inline constexpr std::string_view kSitePermissionsEntryLabel = "Site permissions…";

}  // namespace marovel
