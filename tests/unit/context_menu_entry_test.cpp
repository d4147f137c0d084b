/*
 * Pins down two functions that trim a page's context menu: one says whether a single entry works
 * in this program, the other takes a whole menu and answers one keep-or-drop flag for each entry.
 * The first test sorts entries into dead and live. The second feeds menus mixing both kinds with
 * separators and compares the flags position by position, so a separator's fate depends on which
 * of its neighbours survive.
 */
#include "window/context_menu_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marovel {
namespace {

using E = ContextMenuEntry;

TEST(ContextMenuEntry, OnlyEntriesThatWouldOpenAWindowOrTheInspectorAreDead) {
  // The streamed number tells which entry failed, since one expectation serves the whole loop.
  for (E dead : {E::OpenLinkInNewWindow, E::OpenImageInNewWindow, E::OpenFrameInNewWindow,
                 E::OpenVideoInNewWindow, E::OpenAudioInNewWindow, E::InspectElement}) {
    EXPECT_FALSE(contextMenuEntryWorks(dead)) << static_cast<int>(dead);
  }
  for (E live : {E::OpenLink,
                 E::CopyLink,
                 E::DownloadLink,
                 E::CopyImage,
                 E::CopyImageAddress,
                 E::DownloadImage,
                 E::CopyMediaLink,
                 E::GoBack,
                 E::GoForward,
                 E::Stop,
                 E::Reload,
                 E::Copy,
                 E::Cut,
                 E::Paste,
                 E::PasteAsPlainText,
                 E::SelectAll,
                 E::SpellingGuess,
                 E::NoSpellingGuesses,
                 E::IgnoreSpelling,
                 E::LearnSpelling,
                 E::InputMethods,
                 E::Unicode,
                 E::InsertEmoji,
                 E::Other}) {
    EXPECT_TRUE(contextMenuEntryWorks(live)) << static_cast<int>(live);
  }
}

TEST(ContextMenuEntry, SeparatorsStayOnlyBetweenKeptEntries) {
  struct Case {
    std::string name;
    std::vector<E> menu;
    // Must have one flag per element of the menu, in the same order, because the vectors are
    // compared whole.
    std::vector<bool> kept;
  };
  // In the second case the first separator is kept because CopyLink stands before it and CopyImage
  // still follows. The second is dropped because, once OpenImageInNewWindow is gone, it would sit
  // directly behind the first. A separator with no kept entry before it, or none after it, goes as
  // well.
  const Case cases[] = {
      {"a link's menu loses its new-window entry",
       {E::OpenLink, E::OpenLinkInNewWindow, E::DownloadLink, E::CopyLink},
       {true, false, true, true}},
      {"a group of dead entries takes one separator with it",
       {E::CopyLink, E::Separator, E::OpenImageInNewWindow, E::Separator, E::CopyImage},
       {true, true, false, false, true}},
      {"no separator opens the menu",
       {E::OpenFrameInNewWindow, E::Separator, E::GoBack, E::Reload},
       {false, false, true, true}},
      {"no separator closes it", {E::Copy, E::Separator, E::InspectElement}, {true, false, false}},
      {"two in a row become one",
       {E::Cut, E::Separator, E::Separator, E::Paste},
       {true, true, false, true}},
      {"an empty menu", {}, {}},
      {"only dead entries", {E::OpenVideoInNewWindow, E::Separator}, {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(contextMenuEntriesKept(c.menu), c.kept);
  }
}

}  // namespace
}  // namespace marovel
