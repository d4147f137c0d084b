#pragma once

#include "win/windows_api.h"

#include <cwchar>
#include <string>

#include "win/wide_text.h"

namespace marovel {

// Text the system or the runtime hands out through an out parameter in COM task memory, freed
// with CoTaskMemFree.
class TaskMemoryText {
 public:
  TaskMemoryText() = default;
  TaskMemoryText(const TaskMemoryText&) = delete;
  TaskMemoryText& operator=(const TaskMemoryText&) = delete;
  ~TaskMemoryText() { CoTaskMemFree(text_); }

  LPWSTR* put() { return &text_; }
  bool empty() const { return text_ == nullptr; }
  // The length in UTF-16 units, counted no further than just past `limit`: the units are a
  // lower bound on the UTF-8 bytes, so a text found longer is refused without more cost.
  std::size_t unitsUpTo(std::size_t limit) const {
    return text_ != nullptr ? wcsnlen(text_, limit + 1) : 0;
  }
  std::string utf8() const { return text_ != nullptr ? utf8FromWide(text_) : std::string(); }
  // The text as UTF-8, copied no further than `unitsUpTo(limit)` reaches: enough for a reader
  // that refuses more than `limit` to see that it is too long.
  std::string utf8UpTo(std::size_t limit) const {
    return utf8FromWide(std::wstring_view(text_ != nullptr ? text_ : L"", unitsUpTo(limit)));
  }
  std::wstring wide() const { return text_ != nullptr ? std::wstring(text_) : std::wstring(); }

 private:
  LPWSTR text_ = nullptr;
};

}  // namespace marovel
