#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace marovel {

// What pages ask of windows through the window module, passed on to whoever owns the windows.
// The owner attaches once it exists and detaches before it goes; requests made while nobody is
// attached are refused. Any thread may ask; the owner is called on the asking thread.
class WindowRequests {
 public:
  struct Owner {
    // A close as the user asks for it: pages may hold it back.
    std::function<void(const std::string& label)> close;
    // The window goes at once, without a close request.
    std::function<void(const std::string& label)> destroy;
  };

  void attach(Owner owner);
  void detach();

  // False when no owner is attached.
  bool close(const std::string& label) const;
  bool destroy(const std::string& label) const;

 private:
  mutable std::mutex mutex_;
  Owner owner_;
};

}  // namespace marovel
