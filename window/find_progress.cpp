/*
 * Tracks the selected match by counting steps: restart forgets everything, counted sets the total,
 * and each move then shifts the position.
 */
#include "window/find_progress.h"

namespace marovel {

void FindProgress::restart() { *this = FindProgress(); }

void FindProgress::counted(std::uint32_t matches) {
  counted_ = true;
  matches_ = matches;
  current_ = matches > 0 ? 1 : 0;
}

void FindProgress::movedToNext() {
  // Without matches the position must stay 0. Otherwise, of 12 matches, 12 steps on to 1.
  if (matches_ == 0) return;
  current_ = current_ >= matches_ ? 1 : current_ + 1;
}

void FindProgress::movedToPrevious() {
  if (matches_ == 0) return;
  current_ = current_ <= 1 ? matches_ : current_ - 1;
}

std::string FindProgress::label() const {
  if (!counted_) return {};
  if (matches_ == 0) return "No matches";
  return std::to_string(current_) + " of " + std::to_string(matches_);
}

}  // namespace marovel
