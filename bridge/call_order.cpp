#include "bridge/call_order.h"

#include <utility>

namespace marovel {

CallOrder::Place CallOrder::take(const std::string& viewLabel) { return lines_[viewLabel].next++; }

void CallOrder::ready(const std::string& viewLabel, Place place, std::function<void()> run) {
  auto found = lines_.find(viewLabel);
  if (found == lines_.end()) return;  // not a place this line gave out
  // The line stays where it is until this call erases it: other lines may come and go while
  // calls run, and a call that makes one of this line ready (an answer given at once) only adds
  // it for the loop below, which is already working through the line.
  Line& line = found->second;
  line.ready.emplace(place, std::move(run));
  if (line.running) return;
  line.running = true;
  for (auto front = line.ready.find(line.front); front != line.ready.end();
       front = line.ready.find(line.front)) {
    auto call = std::move(front->second);
    line.ready.erase(front);
    ++line.front;
    call();
  }
  line.running = false;
  if (line.front == line.next) lines_.erase(found);
}

}  // namespace marovel
