#pragma once

#include <optional>
#include <string>

namespace marovel {

// What a browser key or mouse button asks of the view.
enum class BrowserAction {
  OpenFind,
  FindNext,
  FindPrevious,
  CloseFind,
  Print,
  Reload,
  ReloadBypassingCache,
  GoBack,
  GoForward,
};

// A key as pressed: its name as the desktop names keys ("f", "F5", "Left", "Return"), in lower
// case for letters whatever Shift or Caps Lock did, and the modifiers held with it.
struct KeyChord {
  std::string key;
  bool control = false;
  bool shift = false;
  bool alt = false;
};

// Where the key is: on its way to the page, back from the page, which did not take it, or in
// the find bar's search field. The engine takes Alt with the arrow keys for scrolling before
// any page has a say, so the history keys are the browser's before the page sees them.
enum class KeyTarget { BeforePage, Page, FindField };

// The browser's own meaning of `chord` at `target`, if it has one. Developer-tool and zoom keys
// have none.
std::optional<BrowserAction> browserActionForKey(const KeyChord& chord, KeyTarget target);

// The mouse's back (8) and forward (9) buttons, as X numbers them.
std::optional<BrowserAction> browserActionForMouseButton(unsigned button);

}  // namespace marovel
