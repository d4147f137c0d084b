/*
 * Fills fixed script templates with per-run and per-view values and joins them into the sources a
 * view installs. Values pass through jsonText, then the quote escaping, then renderScriptTemplate,
 * so each lands in a script as a JSON.parse call. renderInvokeScript runs first, because its
 * result is handed to assembleViewScripts, which puts it second in the list. windowIpcScript and
 * ipcRelayScript are rendered apart from that list and share their event names through
 * relayEvents.
 */
#include "bridge/page_scripts/script_assembly.h"

#include "bridge/wire/bridge_names.h"
#include "bridge/wire/call_limits.h"
#include "bridge/wire/json_text.h"

#include "bridge_scripts.h"

namespace marovel {
namespace {

constexpr std::string_view kPlaceholderPrefix = "__TEMPLATE_";
constexpr std::string_view kPlaceholderSuffix = "__";
constexpr std::string_view kPayloadEncoderMarker = "/* __INLINE_payload_encoder__ */";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement containing the marker is not
  // expanded again. An empty marker would match forever; callers must pass a non-empty one.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string wrapInFunction(std::string_view script) {
  std::string wrapped = "(function () {\n";
  wrapped += script;
  // The leading newline keeps a script that ends in a line comment from swallowing the closing
  // brace.
  wrapped += "\n})();\n";
  return wrapped;
}

std::string combinedScript(const ViewScriptOptions& options) {
  std::string body;
  // Comes first so the rest of this function and every later script meet a frozen prototype;
  // bootstrap, transport and metadata have already run by then.
  if (options.freezePrototype) body += "Object.freeze(Object.prototype);\n";
  // The nested braces build a JSON object, so the placeholder becomes
  // JSON.parse('{"pattern":"brownfield"}').
  body += renderScriptTemplate(scripts::kPatternJs, {{"pattern", {{"pattern", "brownfield"}}}});
  body += renderScriptTemplate(scripts::kCoreJs,
                               {{"os_name", options.osName},
                                {"protocol_scheme", options.useHttpsScheme ? "https" : "http"}});
  body += scripts::kEventDeliveryJs;
  return wrapInFunction(body);
}

}  // namespace

std::string escapeForSingleQuotedString(std::string_view jsonText) {
  std::string escaped;
  escaped.reserve(jsonText.size() + jsonText.size() / 8);
  for (const char c : jsonText) {
    switch (c) {
      case '\\':
        // JavaScript undoes one level of escaping before JSON.parse sees the text. A JSON \" is
        // written as \\", which the literal turns back into \".
        escaped += "\\\\";
        break;
      case '\'':
        escaped += "\\'";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string jsonParseExpression(const nlohmann::json& value) {
  return "JSON.parse('" + escapeForSingleQuotedString(jsonText(value)) + "')";
}

// One pass over the template, so a value that happens to contain a placeholder is never
// rendered a second time.
std::string renderScriptTemplate(std::string_view script, const TemplateValues& values) {
  std::string rendered;
  rendered.reserve(script.size());
  std::size_t from = 0;
  for (auto at = script.find(kPlaceholderPrefix); at != std::string_view::npos;
       at = script.find(kPlaceholderPrefix, from)) {
    rendered.append(script.substr(from, at - from));
    const std::string_view rest = script.substr(at + kPlaceholderPrefix.size());
    const TemplateValues::value_type* match = nullptr;
    for (const auto& entry : values) {
      const std::string_view name = entry.first;
      // The suffix must follow the name directly, so a value named "window" does not match the
      // placeholder for "window_label". The first comparison also ensures the second substr starts
      // within the text.
      if (rest.substr(0, name.size()) == name &&
          rest.substr(name.size(), kPlaceholderSuffix.size()) == kPlaceholderSuffix) {
        match = &entry;
        break;
      }
    }
    if (match == nullptr) {
      // An unknown name stays in the output as written. Only the prefix is skipped, so a real
      // placeholder right after it is still found.
      rendered.append(kPlaceholderPrefix);
      from = at + kPlaceholderPrefix.size();
      continue;
    }
    rendered += jsonParseExpression(match->second);
    from = at + kPlaceholderPrefix.size() + match->first.size() + kPlaceholderSuffix.size();
  }
  rendered.append(script.substr(from));
  return rendered;
}

std::string renderInvokeScript(std::string_view invokeKey, std::string_view osName,
                               std::string_view channelFetchCommand) {
  std::string transport(scripts::kTransportJs);
  // The encoder goes in before rendering, so placeholders inside it are filled too, and a value
  // that contains the marker text is left alone.
  replaceAll(transport, kPayloadEncoderMarker, scripts::kPayloadEncoderJs);
  return renderScriptTemplate(transport, {{"invoke_key", invokeKey},
                                          {"os_name", osName},
                                          {"channel_fetch_command", channelFetchCommand}});
}

std::string renderPathModuleScript() {
  return renderScriptTemplate(scripts::kPathJs, {{"sep", "/"}, {"delimiter", ":"}});
}

std::string eventModuleScript() { return std::string(scripts::kEventJs); }

std::string windowModuleScript() { return std::string(scripts::kDragRegionJs); }

std::vector<InitScript> assembleViewScripts(std::string_view invokeScript,
                                            const ViewScriptOptions& options) {
  std::vector<InitScript> list;
  const auto add = [&list](std::string source) {
    list.push_back({std::move(source), ScriptFrames::TopLevelOnly});
  };
  add(std::string(scripts::kBootstrapJs));
  add(std::string(invokeScript));
  add(renderScriptTemplate(scripts::kMetadataJs, {{"window_label", options.windowLabel},
                                                  {"webview_label", options.viewLabel}}));
  add(combinedScript(options));
  for (const auto& moduleScript : options.moduleScripts) add(wrapInFunction(moduleScript));
  // Added unwrapped, unlike module scripts, so their top-level declarations are not confined to a
  // function.
  for (const auto& viewScript : options.viewScripts) add(viewScript);
  return list;
}

namespace {

// Both ends of the relay take their event names from here; a name changed on one side only would
// cut the page off from the handler.
TemplateValues relayEvents() {
  return {{"hello_event", "marovel-bridge-hello"},
          {"linked_event", "marovel-bridge-linked"},
          {"message_event", "marovel-bridge-message"}};
}

}  // namespace

std::string windowIpcScript(std::string_view osName) {
  if (osName == "windows") return std::string(scripts::kWindowIpcWebview2Js);
  return renderScriptTemplate(scripts::kWindowIpcJs, relayEvents());
}

std::string ipcRelayScript() {
  TemplateValues values = relayEvents();
  values.emplace_back("handler_name", std::string(kBridgeMessageHandler));
  // A number is rendered without inner quotes, as JSON.parse('16777216'), so the script receives a
  // number to compare lengths with.
  values.emplace_back("max_text_length", kMaxCallBodyBytes);
  return renderScriptTemplate(scripts::kIpcRelayJs, values);
}

}  // namespace marovel
