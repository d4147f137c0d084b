// Addresses on the local application origin.
#include "fuzz/fuzz_input.h"
#include "resources/local_origin.h"
#include "resources/packaged_assets.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(fuzz::asText(data, size));
  const std::string path = resolveAssetPath(url, kLocalOriginScheme);
  // Even an empty input has to resolve to some path.
  MAROVEL_FUZZ_CHECK(!path.empty());
  PackagedAssets assets;
  assets.files.emplace("index.html", "<p>home</p>");
  assets.files.emplace("app.js", "run()");
  const SchemeResponse reply =
      serveLocalOrigin(assets, SchemeRequest{"GET", url, {}, {}}, kLocalOriginScheme, "null");
  // No address may end in an error status: with index.html among the assets, even one that names
  // no packaged file must be answered with 200.
  MAROVEL_FUZZ_CHECK(reply.status == 200);
  return 0;
}
