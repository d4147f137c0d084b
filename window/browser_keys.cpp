/*
 * Turns a key press or an extra mouse button into a browser action such as find, print, reload or
 * a step in history, or into nothing. Keys are looked up in a constant table by name, exact
 * modifiers and the place the press is asked about. No state is kept between calls.
 */
#include "window/browser_keys.h"

#include <array>
#include <string_view>

namespace marovel {
namespace {

// Anywhere leaves out BeforePage: asked at that stage, Ctrl+F gives nothing and only Alt+Left and
// Alt+Right match.
enum class Where { Anywhere, FindFieldOnly, BeforePage };

struct Binding {
  std::string_view key;
  bool control;
  bool shift;
  bool alt;
  Where where;
  BrowserAction action;
};

// Letters are listed in lower case even with Shift, so Ctrl+Shift+G has to arrive as `g`; `G`
// matches no row. The keypad's Enter has a name of its own and needs its own rows.
constexpr auto kBindings = std::to_array<Binding>({
    {"f", true, false, false, Where::Anywhere, BrowserAction::OpenFind},
    {"F3", false, false, false, Where::Anywhere, BrowserAction::FindNext},
    {"F3", false, true, false, Where::Anywhere, BrowserAction::FindPrevious},
    {"g", true, false, false, Where::Anywhere, BrowserAction::FindNext},
    {"g", true, true, false, Where::Anywhere, BrowserAction::FindPrevious},
    {"Return", false, false, false, Where::FindFieldOnly, BrowserAction::FindNext},
    {"Return", false, true, false, Where::FindFieldOnly, BrowserAction::FindPrevious},
    {"KP_Enter", false, false, false, Where::FindFieldOnly, BrowserAction::FindNext},
    {"KP_Enter", false, true, false, Where::FindFieldOnly, BrowserAction::FindPrevious},
    {"Escape", false, false, false, Where::FindFieldOnly, BrowserAction::CloseFind},
    {"p", true, false, false, Where::Anywhere, BrowserAction::Print},
    {"F5", false, false, false, Where::Anywhere, BrowserAction::Reload},
    {"r", true, false, false, Where::Anywhere, BrowserAction::Reload},
    {"F5", true, false, false, Where::Anywhere, BrowserAction::ReloadBypassingCache},
    {"r", true, true, false, Where::Anywhere, BrowserAction::ReloadBypassingCache},
    {"Left", false, false, true, Where::BeforePage, BrowserAction::GoBack},
    {"Right", false, false, true, Where::BeforePage, BrowserAction::GoForward},
});

}  // namespace

std::optional<BrowserAction> browserActionForKey(const KeyChord& chord, KeyTarget target) {
  for (const Binding& binding : kBindings) {
    // Modifiers must be equal, not just include the row's: Ctrl+Shift+F matches nothing, and
    // Shift+F3 cannot be taken for F3.
    if (binding.key != chord.key || binding.control != chord.control ||
        binding.shift != chord.shift || binding.alt != chord.alt) {
      continue;
    }
    // Return pressed outside the find field matches its row by name but fails here, and the lookup
    // ends with no action.
    const bool here = binding.where == Where::BeforePage      ? target == KeyTarget::BeforePage
                      : binding.where == Where::FindFieldOnly ? target == KeyTarget::FindField
                                                              : target != KeyTarget::BeforePage;
    if (here) return binding.action;
  }
  return std::nullopt;
}

// Buttons other than 8 and 9 give no action.
std::optional<BrowserAction> browserActionForMouseButton(unsigned button) {
  if (button == 8) return BrowserAction::GoBack;
  if (button == 9) return BrowserAction::GoForward;
  return std::nullopt;
}

}  // namespace marovel
