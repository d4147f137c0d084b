#pragma once

#include "win/windows_api.h"

// These assume windows.h before them.
#include <unknwn.h>

#include <utility>

namespace marovel {

// Owns one reference to a COM object: released when it goes out of scope, as GObjectPtr does
// for GObjects on Linux.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : object_(other.object_) {
    if (object_ != nullptr) object_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() {
    if (object_ != nullptr) object_->Release();
  }

  // Holds a reference of its own to an object the caller only borrows (an argument, say).
  static ComPtr retain(T* object) {
    if (object != nullptr) object->AddRef();
    return adopt(object);
  }

  // Takes over a reference the caller already holds (an out parameter's, say).
  static ComPtr adopt(T* object) {
    ComPtr owned;
    owned.object_ = object;
    return owned;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For an out parameter: lets go of the current object first.
  T** put() {
    *this = ComPtr();
    return &object_;
  }

  // The same object through another of its interfaces, or empty when it has none.
  template <typename U>
  ComPtr<U> query() const {
    ComPtr<U> other;
    if (object_ != nullptr)
      object_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* object_ = nullptr;
};

}  // namespace marovel
