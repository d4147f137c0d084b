#pragma once

#include <memory>

#include "base/result.h"

namespace marovel {

// The calling thread's single-threaded COM apartment with OLE, which window drops and the
// taskbar list need; left again when this goes.
class OleApartment {
 public:
  // Fails when the thread is already in a multithreaded apartment, where drops cannot work.
  static Result<std::unique_ptr<OleApartment>> enter();
  ~OleApartment();
  OleApartment(const OleApartment&) = delete;
  OleApartment& operator=(const OleApartment&) = delete;

 private:
  struct Made {};

 public:
  explicit OleApartment(Made) {}
};

}  // namespace marovel
