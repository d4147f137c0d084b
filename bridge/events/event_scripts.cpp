#include "bridge/events/event_scripts.h"

#include "bridge/page_scripts/script_assembly.h"

#include "bridge_scripts.h"

namespace marovel {

std::string subscriptionScript(std::string_view event, std::uint32_t eventId,
                               const EventTarget& target, std::uint32_t handlerId) {
  return renderScriptTemplate(scripts::kEventSubscriptionJs, {{"event", event},
                                                              {"event_id", eventId},
                                                              {"target", toJson(target)},
                                                              {"handler", handlerId}});
}

std::string deliveryScript(std::string_view event, std::string_view payloadJson,
                           const std::vector<std::uint32_t>& ids) {
  std::string script =
      "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
      "fn && fn({event: '";
  script += event;
  script += "', payload: ";
  script += payloadJson;
  script += "}, [";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) script += ',';
    script += std::to_string(ids[i]);
  }
  script += "]) })()";
  return script;
}

}  // namespace marovel
