#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/events/event_emitter.h"
#include "bridge/modules/module_registry.h"

namespace marovel {

// The event module: `listen`, `unlisten`, `emit` and `emit_to`, read from the call's body by
// the keys `event`, `target`, `handler`, `eventId` and `payload`. Runs on the thread that
// dispatches the call, the UI thread.
Module makeEventModule(std::vector<std::string> commands, std::string pageScript,
                       std::shared_ptr<EventEmitter> events);

}  // namespace marovel
