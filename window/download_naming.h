#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace marovel {

// A page's suggested file name reduced to a plain name: no folders, no ".." and no control
// characters, so a download can only ever land inside the download folder.
std::string safeDownloadName(std::string_view suggested);

// The same, kept to what Windows' file systems take as one plain name in a folder: none of
// <>:"|?* (a colon would name a drive or a stream), no trailing dot or space, no device name
// (CON, NUL, COM1 …) whatever its extension.
std::string windowsSafeDownloadName(std::string_view suggested);

// "report.txt" → "report (n).txt"; a name without extension gets " (n)" at the end.
std::string numberedVariant(std::string_view name, int n);

// The first of name, "name (1)", "name (2)", … for which `taken` says no.
std::string firstFreeName(std::string_view name,
                          const std::function<bool(const std::string&)>& taken);

}  // namespace marovel
