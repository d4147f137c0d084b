#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/scheme_request.h"
#include "base/url.h"
#include "bridge/wire/invoke_types.h"

namespace marovel {

// One call as the shell receives it, by either transport.
struct InvokeRequest {
  std::string cmd;
  std::uint32_t callbackId = 0;
  std::uint32_t errorId = 0;
  // The calling page's origin: the Origin header for scheme requests, the posting document's
  // origin for posted ones.
  std::string pageUrl;
  // pageUrl parsed, as the receiver checked it: the gate judges this without parsing again.
  // Only calls made by hand (tests) leave it empty.
  std::optional<Url> pageAddress;
  InvokeBody body;
  HeaderList headers;
  std::string invokeKey;  // as received; compared with the process's key before anything else
};

}  // namespace marovel
