#include "window/download_naming.h"

namespace marovel {

std::string safeDownloadName(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
  std::string name;
  for (char c : base) {
    const auto byte = static_cast<unsigned char>(c);
    name += (byte < 0x20 || byte == 0x7F) ? '_' : c;
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? "download" : name;
}

std::string numberedVariant(std::string_view name, int n) {
  const auto dot = name.find_last_of('.');
  const std::string suffix = " (" + std::to_string(n) + ")";
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + suffix;
  return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

std::string firstFreeName(std::string_view name,
                          const std::function<bool(const std::string&)>& taken) {
  std::string candidate(name);
  for (int n = 1; taken(candidate); ++n) candidate = numberedVariant(name, n);
  return candidate;
}

}  // namespace marovel
