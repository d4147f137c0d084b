#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace marovel {

inline constexpr std::size_t kSettingsThreadStack = 8388608;  // 8 MiB
inline constexpr const char* kSettingsThreadName = "settings-ctx";

// Runs `body` on a new thread named `name` with a stack of `stackSize` bytes and waits for it
// to end. Fails only when the thread cannot be created ("unable to create thread with 8MiB
// stack: ..."). An exception escaping `body` ends the thread without effect.
Result<void> runOnThreadWithStack(const std::string& name, std::size_t stackSize,
                                  std::function<void()> body);

// Builds a value on the settings thread. nullopt means the thread ended without delivering.
template <typename T>
Result<std::optional<T>> produceOnSettingsThread(std::function<T()> produce) {
  std::optional<T> delivered;
  auto ran = runOnThreadWithStack(kSettingsThreadName, kSettingsThreadStack,
                                  [&] { delivered.emplace(produce()); });
  if (!ran) return ran.error();
  return Result<std::optional<T>>(std::move(delivered));
}

}  // namespace marovel
