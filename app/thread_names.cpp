#include "app/thread_names.h"

#include <pthread.h>

#include <thread>

namespace marovel {
namespace {

thread_local std::string tThreadName;

// Static initialisation runs on the thread that starts the process, before any other exists.
const std::thread::id kStartingThread = std::this_thread::get_id();

}  // namespace

void nameCurrentThread(const std::string& name) {
  tThreadName = name;
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string currentThreadName() {
  if (!tThreadName.empty()) return tThreadName;
  return std::this_thread::get_id() == kStartingThread ? "main" : "unnamed";
}

}  // namespace marovel
