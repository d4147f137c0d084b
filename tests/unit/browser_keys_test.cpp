/*
 * Checks how a key press or a mouse button turns into a browser action. Each row of the key table
 * pairs a key and its modifiers with the place where it was pressed, and gives the expected action
 * or none. The place belongs in the row because the same chord can act in one place and do nothing
 * in another. Mouse buttons are looked up by number alone.
 */
#include "window/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace marovel {
namespace {

using A = BrowserAction;
using T = KeyTarget;

// A modifier is a letter that may stand anywhere in the string: C for control, S for shift, A for
// alt. So "CS" sets control and shift and leaves alt off, and without a second argument all three
// are off.
KeyChord chord(std::string key, std::string_view modifiers = "") {
  return KeyChord{std::move(key), modifiers.find('C') != std::string_view::npos,
                  modifiers.find('S') != std::string_view::npos,
                  modifiers.find('A') != std::string_view::npos};
}

TEST(BrowserKeys, EachKeyHasItsMeaningWhereItIsPressed) {
  struct Case {
    KeyChord chord;
    T target;
    std::optional<A> action;
  };
  const Case cases[] = {
      {chord("f", "C"), T::Page, A::OpenFind},
      {chord("f", "C"), T::FindField, A::OpenFind},
      {chord("F3"), T::Page, A::FindNext},
      {chord("F3", "S"), T::FindField, A::FindPrevious},
      {chord("g", "C"), T::Page, A::FindNext},
      {chord("g", "CS"), T::FindField, A::FindPrevious},
      {chord("Return"), T::FindField, A::FindNext},
      {chord("Return", "S"), T::FindField, A::FindPrevious},
      {chord("KP_Enter"), T::FindField, A::FindNext},
      {chord("Escape"), T::FindField, A::CloseFind},
      {chord("p", "C"), T::Page, A::Print},
      {chord("F5"), T::Page, A::Reload},
      {chord("r", "C"), T::Page, A::Reload},
      {chord("F5", "C"), T::Page, A::ReloadBypassingCache},
      {chord("r", "CS"), T::Page, A::ReloadBypassingCache},
      {chord("Left", "A"), T::BeforePage, A::GoBack},
      {chord("Right", "A"), T::BeforePage, A::GoForward},
      {chord("Left", "A"), T::FindField, std::nullopt},
      // Every other key waits for the page to let it pass.
      {chord("f", "C"), T::BeforePage, std::nullopt},
      {chord("F5"), T::BeforePage, std::nullopt},
      {chord("Escape"), T::BeforePage, std::nullopt},
      // Enter and Escape belong to the page unless the search field has them.
      {chord("Return"), T::Page, std::nullopt},
      {chord("Escape"), T::Page, std::nullopt},
      // A modifier more or less is another key.
      {chord("f"), T::Page, std::nullopt},
      {chord("f", "CA"), T::Page, std::nullopt},
      {chord("Left"), T::Page, std::nullopt},
      {chord("Left", "C"), T::Page, std::nullopt},
      {chord("p", "CS"), T::Page, std::nullopt},
      // Developer-tool and zoom keys stay off.
      {chord("F12"), T::Page, std::nullopt},
      {chord("i", "CS"), T::Page, std::nullopt},
      {chord("plus", "C"), T::Page, std::nullopt},
      {chord("minus", "C"), T::Page, std::nullopt},
      {chord("0", "C"), T::Page, std::nullopt},
  };
  for (const auto& c : cases) {
    // The rows have no names, so the trace spells out the chord and the place: Ctrl+Shift+G in the
    // search field reads "g ctrl shift field".
    SCOPED_TRACE(c.chord.key + (c.chord.control ? " ctrl" : "") + (c.chord.shift ? " shift" : "") +
                 (c.chord.alt ? " alt" : "") +
                 (c.target == T::BeforePage ? " before"
                  : c.target == T::Page     ? " page"
                                            : " field"));
    EXPECT_EQ(browserActionForKey(c.chord, c.target), c.action);
  }
}

TEST(BrowserKeys, TheMouseBackAndForwardButtonsMoveInHistory) {
  EXPECT_EQ(browserActionForMouseButton(8), A::GoBack);
  EXPECT_EQ(browserActionForMouseButton(9), A::GoForward);
  // Among the numbers tried, only 8 and 9 may give an action; the streamed number tells which
  // button broke that.
  for (unsigned other : {1u, 2u, 3u, 4u, 5u, 10u}) {
    EXPECT_EQ(browserActionForMouseButton(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace marovel
