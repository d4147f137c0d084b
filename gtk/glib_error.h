#pragma once

#include <glib.h>

#include <string_view>

#include "base/result.h"

namespace marovel {

// The one place where a GError becomes an Error; `context` prefixes the GLib message.
Error toError(const GError* error, std::string_view context = {});

}  // namespace marovel
