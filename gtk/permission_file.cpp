/*
 * Loads and saves a permission store as one text file, with errors that name the path. Loading
 * checks the file's type and size before reading it whole and parsing it; saving turns the store
 * into text and replaces the file.
 */
#include "gtk/permission_file.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "gtk/glib_error.h"

namespace marovel {

Result<SitePermissionStore> loadPermissionFile(const std::filesystem::path& file) {
  GStatBuf status;
  // Before the first save there is no file, so a failed stat yields an empty store, not an error.
  if (g_stat(file.c_str(), &status) != 0) return SitePermissionStore();
  // The size is checked before the text costs any memory.
  if (!S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > SitePermissionStore::kMaxTextSize) {
    return Error{file.string() + " is not a permission file of a size it may have"};
  }
  g_autofree gchar* text = nullptr;
  gsize length = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(file.c_str(), &text, &length, &error)) {
    return toError(error, "cannot read " + file.string());
  }
  // The explicit length keeps a zero byte in the file from cutting the text short.
  auto store = SitePermissionStore::fromText(std::string_view(text, length));
  if (!store) return Error{file.string() + ": " + store.error().message};
  return store;
}

Result<void> savePermissionFile(const std::filesystem::path& file,
                                const SitePermissionStore& store) {
  const std::string text = store.toText();
  g_autoptr(GError) error = nullptr;
  // With ONLY_EXISTING the crash guarantee covers replacing a file; a first save has no old
  // answers to lose.
  if (!g_file_set_contents_full(
          file.c_str(), text.data(), static_cast<gssize>(text.size()),
          static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                             G_FILE_SET_CONTENTS_ONLY_EXISTING),
          0600, &error)) {
    return toError(error, "cannot write " + file.string());
  }
  return success();
}

}  // namespace marovel
