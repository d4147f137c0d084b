/*
 * Serves settings to the X clients of one display by holding the XSETTINGS selection of its
 * default screen with a 1x1 window that is never mapped. `start` claims the selection, publishes
 * an empty set and only then sends the MANAGER message, so a client that reacts to the message
 * finds the property in place. Each `set` raises a shared serial, stamps the changed entry with it
 * and has `publish` rewrite the whole property, which the X server reports to clients watching the
 * window.
 */
#include "tests/support/x_settings.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace marovel::e2e {
namespace {

void appendCard32(std::vector<unsigned char>& out, std::uint32_t value) {
  unsigned char bytes[4];
  std::memcpy(bytes, &value, 4);  // in this machine's byte order, which the header names
  out.insert(out.end(), bytes, bytes + 4);
}

// Pads by the size of the whole buffer, which works because the header takes 12 bytes and each
// entry ends on a multiple of four. "Net/ThemeName" as first entry ends at 12 + 4 + 13 = 29, so
// three zeros follow.
void padToFour(std::vector<unsigned char>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

bool littleEndian() {
  const std::uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

}  // namespace

Result<std::unique_ptr<XSettingsManager>> XSettingsManager::start(const std::string& display) {
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) return Error{"cannot open display " + display};
  const int screen = DefaultScreen(connection);
  const Window root = RootWindow(connection, screen);
  const Window window = XCreateSimpleWindow(connection, root, 0, 0, 1, 1, 0, 0, 0);
  const std::string selectionName = "_XSETTINGS_S" + std::to_string(screen);
  const Atom selection = XInternAtom(connection, selectionName.c_str(), False);
  XSetSelectionOwner(connection, selection, window, CurrentTime);
  if (XGetSelectionOwner(connection, selection) != window) {
    // Closing the connection also destroys the window made on it.
    XCloseDisplay(connection);
    return Error{"another XSETTINGS manager runs on " + display};
  }
  std::unique_ptr<XSettingsManager> manager(new XSettingsManager(connection, window));
  manager->publish();
  // Clients that started first learn of the manager from this announcement.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = root;
  event.xclient.message_type = XInternAtom(connection, "MANAGER", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = static_cast<long>(selection);
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(connection, root, False, StructureNotifyMask, &event);
  XSync(connection, False);
  return manager;
}

XSettingsManager::XSettingsManager(_XDisplay* connection, unsigned long window)
    : connection_(connection), window_(window) {}

XSettingsManager::~XSettingsManager() {
  XDestroyWindow(connection_, window_);
  XCloseDisplay(connection_);
}

void XSettingsManager::set(const std::string& name, Value value) {
  // Raised before the entry is stored, so the entry and the header carry the same number. After
  // setting A and then B, the header says 2, B says 2 and A still says 1.
  ++serial_;
  settings_[name] = Setting{std::move(value), serial_};
  publish();
}

// The _XSETTINGS_SETTINGS property in the layout XSETTINGS clients read.
void XSettingsManager::publish() {
  std::vector<unsigned char> data;
  data.push_back(littleEndian() ? LSBFirst : MSBFirst);
  data.insert(data.end(), 3, 0);
  appendCard32(data, serial_);
  appendCard32(data, static_cast<std::uint32_t>(settings_.size()));
  for (const auto& [name, setting] : settings_) {
    const auto* text = std::get_if<std::string>(&setting.value);
    data.push_back(text != nullptr ? 1 : 0);  // string or integer
    data.push_back(0);
    const auto nameLength = static_cast<std::uint16_t>(name.size());
    unsigned char length[2];
    std::memcpy(length, &nameLength, 2);
    data.insert(data.end(), length, length + 2);
    data.insert(data.end(), name.begin(), name.end());
    padToFour(data);
    appendCard32(data, setting.changedAt);
    if (text != nullptr) {
      appendCard32(data, static_cast<std::uint32_t>(text->size()));
      data.insert(data.end(), text->begin(), text->end());
      padToFour(data);
    } else {
      // A negative number keeps its bits: -1 goes out as 0xFFFFFFFF.
      appendCard32(data, static_cast<std::uint32_t>(std::get<int>(setting.value)));
    }
  }
  const Atom property = XInternAtom(connection_, "_XSETTINGS_SETTINGS", False);
  // Format 8 keeps the server from swapping bytes for a client of the other byte order; such a
  // client relies on the order byte at the start.
  XChangeProperty(connection_, window_, property, property, 8, PropModeReplace, data.data(),
                  static_cast<int>(data.size()));
  XSync(connection_, False);
}

}  // namespace marovel::e2e
