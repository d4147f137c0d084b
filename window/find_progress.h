#pragma once

#include <cstdint>
#include <string>

namespace marovel {

// Where a find-in-page search stands, as its bar tells it: how many matches there are and which
// of them is selected. The engine counts the matches and moves the selection; it does not say
// which match it selected, so the count of steps is kept here. Moving wraps around at either end.
class FindProgress {
 public:
  // A search for new text began: nothing is known of it yet.
  void restart();
  // The engine counted `matches` for the text; the first is selected when there are any.
  void counted(std::uint32_t matches);
  void movedToNext();
  void movedToPrevious();
  // "3 of 12", "No matches", or nothing while the count is not known.
  std::string label() const;

  std::uint32_t matches() const { return matches_; }
  std::uint32_t current() const { return current_; }

 private:
  bool counted_ = false;
  std::uint32_t matches_ = 0;
  std::uint32_t current_ = 0;  // 1-based; 0 with no match
};

}  // namespace marovel
