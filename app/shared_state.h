#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace marovel {

// One value per kind, shared between the shell and its modules. The first value stored for a
// kind stays; later attempts report false.
class SharedState {
 public:
  template <typename T>
  bool store(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  template <typename T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace marovel
