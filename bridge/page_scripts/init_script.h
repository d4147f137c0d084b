#pragma once

#include <string>

namespace marovel {

// Which documents of a view an initialisation script runs in.
enum class ScriptFrames { TopLevelOnly, All };

// A script the view runs at the start of every document, before the page's own scripts.
struct InitScript {
  std::string source;
  ScriptFrames frames = ScriptFrames::TopLevelOnly;

  bool operator==(const InitScript&) const = default;
};

}  // namespace marovel
