/*
 * Runs a callable on a pthread with a chosen stack size, which std::thread cannot set, and blocks
 * until it ends.
 */
#include "app/settings_thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>

#include "app/thread_names.h"

namespace marovel {
namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* threadMain(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  nameCurrentThread(start->name);
  // An exception leaving the thread's entry function would terminate the whole process.
  try {
    start->body();
  } catch (...) {
    // The caller sees that nothing was delivered; that is the whole report.
  }
  return nullptr;
}

}  // namespace

Result<void> runOnThreadWithStack(const std::string& name, std::size_t stackSize,
                                  std::function<void()> body) {
  // The new thread uses this local through a pointer, so the join below must come before
  // returning.
  ThreadStart start{name, std::move(body)};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> guard(&attributes,
                                                                  pthread_attr_destroy);
  int rc = pthread_attr_setstacksize(&attributes, stackSize);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, threadMain, &start);
  // pthread calls return their error code instead of setting errno, so rc goes to strerror.
  if (rc != 0) {
    return Error{std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc)};
  }
  pthread_join(thread, nullptr);
  return success();
}

}  // namespace marovel
