#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "base/result.h"

struct _XDisplay;

namespace marovel::e2e {

// An XSETTINGS manager on one display, as a desktop runs one: GTK programs on the display read
// their theme name, scale and the like from it, and follow every change it announces. Start it
// before the program so the program finds it.
class XSettingsManager {
 public:
  using Value = std::variant<int, std::string>;

  static Result<std::unique_ptr<XSettingsManager>> start(const std::string& display);
  ~XSettingsManager();
  XSettingsManager(const XSettingsManager&) = delete;
  XSettingsManager& operator=(const XSettingsManager&) = delete;

  // Sets `name` ("Net/ThemeName", "Gdk/WindowScalingFactor") and announces the new settings.
  void set(const std::string& name, Value value);

 private:
  XSettingsManager(_XDisplay* connection, unsigned long window);
  void publish();

  _XDisplay* connection_;
  unsigned long window_;
  unsigned int serial_ = 0;
  struct Setting {
    Value value;
    unsigned int changedAt = 0;
  };
  std::map<std::string, Setting> settings_;
};

}  // namespace marovel::e2e
