// Page addresses and Origin headers: parsing, normalising, resolving, classifying.
#include "base/url.h"
#include "bridge/gate/page_origin.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [text, reference] = fuzz::splitAtNul(fuzz::asText(data, size));
  auto url = parseAbsoluteUrl(text);
  // The short path for serialised origins agrees with the general parser, part for part.
  auto full = parseAbsoluteUrlInFull(text);
  MAROVEL_FUZZ_CHECK(url.ok() == full.ok());
  if (url && full) {
    MAROVEL_FUZZ_CHECK(url->text == full->text && url->scheme == full->scheme);
    MAROVEL_FUZZ_CHECK(url->host == full->host && url->port == full->port);
    MAROVEL_FUZZ_CHECK(url->path == full->path && url->query == full->query);
    MAROVEL_FUZZ_CHECK(url->fragment == full->fragment && url->hasAuthority == full->hasAuthority);
  }
  if (url) {
    // A URL that parses reads back as itself, part for part.
    auto again = parseAbsoluteUrl(url->text);
    MAROVEL_FUZZ_CHECK(again.ok());
    MAROVEL_FUZZ_CHECK(again->text == url->text);
    MAROVEL_FUZZ_CHECK(again->host == url->host && again->port == url->port);
    MAROVEL_FUZZ_CHECK(again->origin() == url->origin());
    (void)resolveUrl(*url, reference);
  }
  OriginContext context;
  context.frontendAddress = *parseAbsoluteUrl("https://desk.example.com/login");
  context.localOriginScheme = "marovel";
  const PageOrigin origin = classifyOrigin(text, context);
  // Only the service's own origin and the engine's form of the local origin are local.
  if (origin.isLocal()) {
    MAROVEL_FUZZ_CHECK(url.ok());
    MAROVEL_FUZZ_CHECK(url->origin() == "https://desk.example.com" ||
                       (url->scheme == "marovel" && url->host == "localhost" && !url->port));
  }
  (void)percentDecodeLossy(text);
  return 0;
}
