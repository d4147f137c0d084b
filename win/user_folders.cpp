/*
 * Asks the shell and locale APIs for per-user settings and turns each failure into an empty
 * result, so callers get no error text.
 */
#include "win/user_folders.h"

#include "win/windows_api.h"

// These assume windows.h before them.
#include <knownfolders.h>
#include <shlobj.h>

#include "win/task_memory_text.h"
#include "win/wide_text.h"

namespace marovel {

namespace {

std::optional<std::filesystem::path> knownFolder(REFKNOWNFOLDERID id) {
  TaskMemoryText folder;
  const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, folder.put());
  // An empty path counts as a failure too, so a returned folder is never blank.
  if (FAILED(result) || folder.wide().empty()) return std::nullopt;
  return std::filesystem::path(folder.wide());
}

}  // namespace

std::optional<std::filesystem::path> localAppDataFolder() {
  return knownFolder(FOLDERID_LocalAppData);
}

std::optional<std::filesystem::path> downloadsFolder() { return knownFolder(FOLDERID_Downloads); }

std::vector<std::string> userInterfaceLanguages() {
  // Room for any locale name, as LOCALE_NAME_MAX_LENGTH allows.
  wchar_t name[32] = {};
  // A LANGID alone is not an LCID: 0x0409 with the default sort order becomes 0x00000409, named
  // "en-US".
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(locale, name, 32, LOCALE_ALLOW_NEUTRAL_NAMES) == 0) return {};
  return {utf8FromWide(name)};
}

}  // namespace marovel
