#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace marovel {

// Keeps each view's calls in the order its page made them while some of them are read off the
// UI thread: a call runs only once every call the view made before it has run, so a small call
// made after a large one never overtakes it. UI thread only.
class CallOrder {
 public:
  using Place = std::uint64_t;

  // Takes the view's next place in line.
  Place take(const std::string& viewLabel);
  // The call holding `place` is ready: it runs now if every call before it has run, and later,
  // right after the last of them, otherwise. Calls ready behind it run after it, in order.
  void ready(const std::string& viewLabel, Place place, std::function<void()> run);
  // The views with calls in line, for checks.
  std::size_t viewsWaiting() const { return lines_.size(); }

 private:
  struct Line {
    Place next = 0;   // the place the next call takes
    Place front = 0;  // the place that runs next
    std::map<Place, std::function<void()>> ready;
    bool running = false;  // a call of this line is running: it drains what it makes ready
  };

  std::map<std::string, Line, std::less<>> lines_;
};

}  // namespace marovel
