#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "base/error_line.h"

namespace marovel {

// Calls with a wrong invoke key leave one line per document on the error sink; the rest are
// counted, so that a page looping on forged calls cannot flood standard error.
class KeyMismatchLog {
 public:
  explicit KeyMismatchLog(ErrorLineSink sink);

  // Any thread.
  void record(const std::string& viewLabel, std::string_view expected, std::string_view received);
  // The view shows a new document (or is gone): the count so far is written, if any, and the
  // next mismatch is written in full again.
  void documentChanged(const std::string& viewLabel);
  // The calls counted and not written since the view's document changed.
  std::size_t unwritten(const std::string& viewLabel) const;

 private:
  ErrorLineSink sink_;
  mutable std::mutex mutex_;
  std::map<std::string, std::size_t, std::less<>> counts_;  // view label -> mismatches seen
};

}  // namespace marovel
