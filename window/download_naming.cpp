/*
 * Turns a name suggested by a page into one file name and finds a free variant of it. The Windows
 * form runs the general cleaning first and then applies its stricter rules to the result.
 */
#include "window/download_naming.h"

#include "base/ascii_case.h"
#include "window/utf8_prefix.h"

namespace marovel {
namespace {

// File systems refuse names longer than 255 bytes; numbered variants need a few more.
constexpr std::size_t kNameLimit = 240;

// Keeps a short extension and shortens the stem instead.
std::string fitFileNameLimit(const std::string& name) {
  if (name.size() <= kNameLimit) return name;
  const auto dot = name.find_last_of('.');
  // The 16 bytes include the dot, and a leading dot starts no extension. A 300-byte name ending in
  // ".pdf" keeps those 4 bytes and leaves 236 for the stem.
  const bool keepExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16;
  const std::string extension = keepExtension ? name.substr(dot) : std::string();
  const std::string stem = keepExtension ? name.substr(0, dot) : name;
  return std::string(utf8Prefix(stem, kNameLimit - extension.size())) + extension;
}

bool isWindowsDeviceName(std::string_view name) {
  // Windows drops the spaces and dots that end a name's first part: "con .txt" is CON.
  std::string stem = lowerAscii(name.substr(0, name.find('.')));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  // Matches "com1.txt" but not "com10", whose stem has five characters.
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

std::string safeDownloadName(std::string_view suggested) {
  // Either slash counts as a separator: "a/b\c.txt" leaves "c.txt".
  const auto slash = suggested.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
  std::string name;
  for (char c : base) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text intact.
    name += (byte < 0x20 || byte == 0x7F) ? '_' : c;
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return "download";
  return fitFileNameLimit(name);
}

std::string windowsSafeDownloadName(std::string_view suggested) {
  std::string name = safeDownloadName(suggested);
  for (char& c : name) {
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) c = '_';
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty()) return "download";
  // Checked after trailing dots and spaces are gone; "nul.txt" becomes "_nul.txt".
  if (isWindowsDeviceName(name)) name.insert(0, "_");
  return name;
}

std::string numberedVariant(std::string_view name, int n) {
  const auto dot = name.find_last_of('.');
  const std::string suffix = " (" + std::to_string(n) + ")";
  // ".profile" becomes ".profile (1)", while "a.tar.gz" becomes "a.tar (1).gz".
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + suffix;
  return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

std::string firstFreeName(std::string_view name,
                          const std::function<bool(const std::string&)>& taken) {
  std::string candidate(name);
  // Numbers the original name each time, not the last candidate, so suffixes don't pile up as "a
  // (1) (2).txt".
  for (int n = 1; taken(candidate); ++n) candidate = numberedVariant(name, n);
  return candidate;
}

}  // namespace marovel
