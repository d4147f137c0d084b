#pragma once

#include <string>
#include <vector>

namespace marovel {

// What the user may do from a notice above the page.
enum class NoticeAction { Wait, Reload };

// The notices the shell shows in a strip above a page, about the page's own process.
enum class NoticeKind { NotResponding, ReloadedAfterEnd };

// What a step asks of the strip: leave it, show a notice in it, or take it away.
enum class NoticeChange { Keep, ShowNotResponding, ShowReloadedAfterEnd, Clear };

struct NoticeButton {
  std::string label;  // with the underscore before its access key
  NoticeAction action;
  bool operator==(const NoticeButton&) const = default;
};

// A notice as the strip shows it: its text and its buttons; every notice can be closed.
struct PageNotice {
  NoticeKind kind;
  std::string text;
  std::vector<NoticeButton> buttons;
  bool operator==(const PageNotice&) const = default;
};

PageNotice pageNotice(NoticeKind kind);

}  // namespace marovel
