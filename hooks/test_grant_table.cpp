/*
 * Replaces the shipped grants with those of a JSON file named by the environment. A file that is
 * named but cannot be used gives an error, not the shipped grants.
 */
#include "hooks/test_grant_table.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bridge/gate/grant_table_json.h"

namespace marovel {
namespace {

constexpr std::uintmax_t kMaxGrantFileBytes = 1 << 20;

}  // namespace

Result<GrantTable> readGrantTableFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{"cannot read the grant table " + file};
  in.seekg(0, std::ios::end);
  // If tellg() fails it returns -1, which the cast turns into the largest value, so the size check
  // refuses it too.
  const auto size = static_cast<std::uintmax_t>(in.tellg());
  if (size > kMaxGrantFileBytes) return Error{"the grant table " + file + " is over 1 MiB"};
  in.seekg(0);
  std::ostringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON comes back as a discarded value.
  const auto value = nlohmann::json::parse(text.str(), nullptr, false);
  if (value.is_discarded()) return Error{"the grant table " + file + " is not JSON"};
  auto table = grantTableFromJson(value);
  if (!table) return Error{"the grant table " + file + ": " + table.error().message};
  return table;
}

Result<std::shared_ptr<const PermissionData>> withTestGrants(
    std::shared_ptr<const PermissionData> shipped) {
  const char* file = std::getenv(kTestGrantTableVariable);
  if (file == nullptr || *file == '\0') return shipped;
  auto grants = readGrantTableFile(file);
  if (!grants) return grants.error();
  // The shipped data is shared and const, so the grants are swapped in a copy.
  auto granted = std::make_shared<PermissionData>(*shipped);
  granted->grants = std::move(grants).value();
  return std::shared_ptr<const PermissionData>(std::move(granted));
}

}  // namespace marovel
