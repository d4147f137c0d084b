/*
 * Turns a JSON object or array into WindowSettings. readWindowSettings() starts from the defaults
 * and walks kFields, the table that pairs each key with a reader; the reader passes the JSON value
 * and the member to the decode overload chosen by the member's type. Overloads for optionals,
 * lists and records call further overloads for their parts. A failure stops the walk, and its
 * message gains the place of the fault as it travels outwards. The order of kFields is part of the
 * array format, so entries cannot be moved freely.
 */
#include "settings/window_settings_json.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>

namespace marovel {
namespace {

using nlohmann::json;

// Declared up front so that the templates for optional and list members find every overload.
Result<void> decode(const json& value, bool& out);
Result<void> decode(const json& value, double& out);
Result<void> decode(const json& value, std::uint32_t& out);
Result<void> decode(const json& value, std::uint8_t& out);
Result<void> decode(const json& value, std::string& out);
Result<void> decode(const json& value, std::filesystem::path& out);
Result<void> decode(const json& value, Url& out);
Result<void> decode(const json& value, WindowUrl& out);
Result<void> decode(const json& value, Theme& out);
Result<void> decode(const json& value, TitleBarStyle& out);
Result<void> decode(const json& value, WindowEffectState& out);
Result<void> decode(const json& value, BackgroundThrottling& out);
Result<void> decode(const json& value, ScrollBarStyle& out);
Result<void> decode(const json& value, OverflowMargin& out);
Result<void> decode(const json& value, PreventOverflow& out);
Result<void> decode(const json& value, LogicalPosition& out);
Result<void> decode(const json& value, Color& out);
Result<void> decode(const json& value, WindowEffects& out);
Result<void> decode(const json& value, DataStoreIdentifier& out);

// Names just what was expected. The callers further out put the location in front, so a bad list
// entry ends up as "invalid window setting `windowEffects`: `effects`: element 1: expected a
// string".
Result<void> typeError(std::string_view expected) {
  return Error{"expected " + std::string(expected)};
}

Result<void> decode(const json& value, bool& out) {
  if (!value.is_boolean()) return typeError("a boolean");
  out = value.get<bool>();
  return success();
}

Result<void> decode(const json& value, double& out) {
  // Integers count as numbers here, so both 1440 and 1440.5 are accepted for a size or position.
  if (!value.is_number()) return typeError("a number");
  const auto number = value.get<double>();
  // A json value built in code can hold NaN or infinity; both are refused before the member is
  // written.
  if (!std::isfinite(number)) return typeError("a finite number");
  out = number;
  return success();
}

// Shared range check for the narrower unsigned types; each caller passes the largest value its own
// type can hold.
Result<void> decodeUnsigned(const json& value, std::uint64_t max, std::uint64_t& out) {
  // The test is on the stored kind of number. Parsed text stores 5 as unsigned, -1 as signed and
  // 5.0 as floating point, so the last two are refused even though 5.0 is a whole number. The kind
  // is checked first because reading a negative value as unsigned would wrap.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > max) {
    return typeError("an integer from 0 to " + std::to_string(max));
  }
  out = value.get<std::uint64_t>();
  return success();
}

Result<void> decode(const json& value, std::uint32_t& out) {
  // Decoded at 64 bits and narrowed after the range check has passed, so the cast cannot lose
  // bits; on failure the target keeps its value.
  std::uint64_t wide = 0;
  auto read = decodeUnsigned(value, std::numeric_limits<std::uint32_t>::max(), wide);
  if (read) out = static_cast<std::uint32_t>(wide);
  return read;
}

Result<void> decode(const json& value, std::uint8_t& out) {
  std::uint64_t wide = 0;
  auto read = decodeUnsigned(value, 255, wide);
  if (read) out = static_cast<std::uint8_t>(wide);
  return read;
}

Result<void> decode(const json& value, std::string& out) {
  if (!value.is_string()) return typeError("a string");
  out = value.get_ref<const std::string&>();
  return success();
}

Result<void> decode(const json& value, std::filesystem::path& out) {
  std::string text;
  auto read = decode(value, text);
  if (read) out = std::move(text);
  return read;
}

Result<void> decode(const json& value, Url& out) {
  std::string text;
  if (auto read = decode(value, text); !read) return read;
  // The parser's own message is passed on, so the reader of the error learns why the address was
  // refused and not merely that a string was expected.
  auto url = parseAbsoluteUrl(text);
  if (!url) return url.error();
  out = std::move(*url);
  return success();
}

// RFC 3986: a scheme is a letter followed by letters, digits, "+", "-" or ".", then ":".
bool startsWithScheme(std::string_view text) {
  // "index.html" has no colon and "docs/a:b" has a slash before it, so neither has a scheme.
  // "page:2" does count as having one, named "page", although it may look like a file name.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isAlpha(text[0])) return false;
  // Covers the characters between the first letter and the colon: for "https:" the colon is at 5,
  // so this checks the four characters "ttps".
  for (char c : text.substr(1, colon - 1)) {
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Text with a scheme must be a valid absolute address; anything else is an application path.
Result<void> decode(const json& value, WindowUrl& out) {
  std::string text;
  if (auto read = decode(value, text); !read) return read;
  if (!startsWithScheme(text)) {
    // Empty text has no colon and so also arrives here, giving an empty path.
    out = ApplicationPath{std::move(text)};
    return success();
  }
  Url url;
  // Decodes the same value again as an address. A failure is returned and not turned into a path,
  // so a mistyped absolute address is reported instead of being looked up under the frontend
  // address.
  if (auto read = decode(value, url); !read) return read;
  out = std::move(url);
  return success();
}

// Matches a string against the listed names, with case significant, and builds the list of names
// as it goes in case none matches. A value that is not a string runs through the whole list and
// gets the same message.
template <typename Enum>
Result<void> decodeEnum(const json& value, Enum& out,
                        std::initializer_list<std::pair<std::string_view, Enum>> names) {
  std::string expected;
  for (const auto& [name, member] : names) {
    // The type test must come first, because get_ref throws when the value is not a string.
    if (value.is_string() && value.get_ref<const std::string&>() == name) {
      out = member;
      return success();
    }
    // For Theme the text grows from "light" to "light", "dark", with the quotes included, so the
    // message reads: expected one of "light", "dark".
    expected += (expected.empty() ? "\"" : ", \"") + std::string(name) + "\"";
  }
  return typeError("one of " + expected);
}

Result<void> decode(const json& value, Theme& out) {
  return decodeEnum(value, out, {{"light", Theme::Light}, {"dark", Theme::Dark}});
}

Result<void> decode(const json& value, TitleBarStyle& out) {
  return decodeEnum(value, out,
                    {{"visible", TitleBarStyle::Visible},
                     {"transparent", TitleBarStyle::Transparent},
                     {"overlay", TitleBarStyle::Overlay}});
}

Result<void> decode(const json& value, WindowEffectState& out) {
  return decodeEnum(value, out,
                    {{"followsWindowActiveState", WindowEffectState::FollowsWindowActiveState},
                     {"active", WindowEffectState::Active},
                     {"inactive", WindowEffectState::Inactive}});
}

Result<void> decode(const json& value, BackgroundThrottling& out) {
  return decodeEnum(value, out,
                    {{"disabled", BackgroundThrottling::Disabled},
                     {"suspend", BackgroundThrottling::Suspend},
                     {"throttle", BackgroundThrottling::Throttle}});
}

Result<void> decode(const json& value, ScrollBarStyle& out) {
  return decodeEnum(
      value, out,
      {{"default", ScrollBarStyle::Default}, {"fluentOverlay", ScrollBarStyle::FluentOverlay}});
}

// Null clears the optional. readField() already stops a null for a window's own members, so this
// branch serves nested ones such as the state, radius and color of WindowEffects.
template <typename T>
Result<void> decode(const json& value, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
    return success();
  }
  // Decoding goes into a fresh T, so a record with absent members takes T's own initial values and
  // nothing from the optional's earlier content, and a failure leaves the optional as it was.
  T decoded{};
  auto read = decode(value, decoded);
  if (read) out = std::move(decoded);
  return read;
}

// Decodes into a separate list and replaces the target once all elements have succeeded. Indexes
// in the message count from 0, and an empty array gives an empty list.
template <typename T>
Result<void> decode(const json& value, std::vector<T>& out) {
  if (!value.is_array()) return typeError("an array");
  std::vector<T> decoded(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto read = decode(value[i], decoded[i]);
    if (!read) return Error{"element " + std::to_string(i) + ": " + read.error().message};
  }
  out = std::move(decoded);
  return success();
}

// Reads the named members of a nested record; absent members keep their values.
struct MemberReader {
  std::string_view key;
  // The readers hold references to the record being decoded, so they may be called only while that
  // record is alive; decodeMembers() calls them before it returns.
  std::function<Result<void>(const json&)> read;
};

// Looks up the listed keys one by one, so other keys in the object are ignored. Members read
// before a failure stay written; a caller that must not expose a half-filled record decodes into a
// temporary first, as the optional and PreventOverflow overloads do.
Result<void> decodeMembers(const json& value, std::initializer_list<MemberReader> members) {
  if (!value.is_object()) return typeError("an object");
  for (const auto& member : members) {
    const auto found = value.find(member.key);
    if (found == value.end()) continue;
    if (auto read = member.read(*found); !read) {
      return Error{"`" + std::string(member.key) + "`: " + read.error().message};
    }
  }
  return success();
}

// With a fresh margin, {"width": 10} gives width 10 and height 0. A null member is an error here,
// since neither member is optional.
Result<void> decode(const json& value, OverflowMargin& out) {
  return decodeMembers(value, {{"width", [&](const json& v) { return decode(v, out.width); }},
                               {"height", [&](const json& v) { return decode(v, out.height); }}});
}

Result<void> decode(const json& value, PreventOverflow& out) {
  if (value.is_boolean()) {
    out = value.get<bool>();
    return success();
  }
  // Checked here so that the message names both accepted forms; the margin decoder alone would ask
  // for just an object.
  if (!value.is_object()) return typeError("a boolean or a margin object");
  // A local margin keeps the variant unchanged if one of its members fails to decode.
  OverflowMargin margin;
  if (auto read = decode(value, margin); !read) return read;
  out = margin;
  return success();
}

Result<void> decode(const json& value, LogicalPosition& out) {
  return decodeMembers(value, {{"x", [&](const json& v) { return decode(v, out.x); }},
                               {"y", [&](const json& v) { return decode(v, out.y); }}});
}

// Returns 0 to 15, or -1 for a character that is not a hex digit; both letter cases are accepted.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rrggbb" or "#rrggbbaa".
bool parseHexColor(std::string_view text, Color& out) {
  // The length must be 7 or 9, which also guarantees that the loop below finds two characters for
  // each channel and never fills more than four channels.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  std::uint8_t channels[4] = {0, 0, 0, 255};
  // Each turn takes two digits: "#1a2b3c80" gives 26, 43, 60 and 128. With six digits the loop
  // ends after blue, and alpha keeps its preset 255.
  for (std::size_t i = 1, channel = 0; i < text.size(); i += 2, ++channel) {
    const int high = hexDigit(text[i]);
    const int low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    channels[channel] = static_cast<std::uint8_t>(high * 16 + low);
  }
  out = Color{channels[0], channels[1], channels[2], channels[3]};
  return true;
}

// [red, green, blue] or [red, green, blue, alpha] bytes, or a "#rrggbb[aa]" string.
Result<void> decode(const json& value, Color& out) {
  if (value.is_string()) {
    if (parseHexColor(value.get_ref<const std::string&>(), out)) return success();
    return typeError("a colour \"#rrggbb\" or \"#rrggbbaa\"");
  }
  // The size limit also protects the four-element channel buffer filled below.
  if (!value.is_array() || (value.size() != 3 && value.size() != 4)) {
    return typeError("a colour: an array of 3 or 4 bytes, or \"#rrggbb[aa]\"");
  }
  std::uint8_t channels[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The element's error is returned without its index, unlike in the list decoder, so the
    // message says what was expected but not which channel was wrong.
    if (auto read = decode(value[i], channels[i]); !read) return read;
  }
  out = Color{channels[0], channels[1], channels[2], channels[3]};
  return success();
}

// A record without "effects" keeps its list as it is, while a null there is an error; the other
// three members are optionals and accept null.
Result<void> decode(const json& value, WindowEffects& out) {
  return decodeMembers(value, {{"effects", [&](const json& v) { return decode(v, out.effects); }},
                               {"state", [&](const json& v) { return decode(v, out.state); }},
                               {"radius", [&](const json& v) { return decode(v, out.radius); }},
                               {"color", [&](const json& v) { return decode(v, out.color); }}});
}

Result<void> decode(const json& value, DataStoreIdentifier& out) {
  // The length must match exactly; shorter arrays are not padded with zeros.
  if (!value.is_array() || value.size() != out.size()) return typeError("an array of 16 bytes");
  DataStoreIdentifier decoded{};
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (auto read = decode(value[i], decoded[i]); !read) return read;
  }
  out = decoded;
  return success();
}

using FieldRead = Result<void> (*)(const json&, WindowSettings&);

// Creates one plain function per WindowSettings member, so that readers for members of different
// types share the FieldRead signature and fit in one constexpr table. The member's type selects
// the decode overload at compile time; a member of a new type needs an overload declared in the
// list at the top.
template <auto Member>
Result<void> readMember(const json& value, WindowSettings& settings) {
  return decode(value, settings.*Member);
}

// Pairs a JSON key with the reader for its member. The key serves for lookup in the object form
// and in error messages of both forms.
struct Field {
  std::string_view key;
  FieldRead read;
};

// In declaration order: the array form relies on it.
constexpr Field kFields[] = {
    {"label", readMember<&WindowSettings::label>},
    {"create", readMember<&WindowSettings::create>},
    {"url", readMember<&WindowSettings::url>},
    {"userAgent", readMember<&WindowSettings::userAgent>},
    {"dragDropEnabled", readMember<&WindowSettings::dragDropEnabled>},
    {"center", readMember<&WindowSettings::center>},
    {"x", readMember<&WindowSettings::x>},
    {"y", readMember<&WindowSettings::y>},
    {"width", readMember<&WindowSettings::width>},
    {"height", readMember<&WindowSettings::height>},
    {"minWidth", readMember<&WindowSettings::minWidth>},
    {"minHeight", readMember<&WindowSettings::minHeight>},
    {"maxWidth", readMember<&WindowSettings::maxWidth>},
    {"maxHeight", readMember<&WindowSettings::maxHeight>},
    {"preventOverflow", readMember<&WindowSettings::preventOverflow>},
    {"resizable", readMember<&WindowSettings::resizable>},
    {"maximizable", readMember<&WindowSettings::maximizable>},
    {"minimizable", readMember<&WindowSettings::minimizable>},
    {"closable", readMember<&WindowSettings::closable>},
    {"title", readMember<&WindowSettings::title>},
    {"fullscreen", readMember<&WindowSettings::fullscreen>},
    {"focus", readMember<&WindowSettings::focus>},
    {"focusable", readMember<&WindowSettings::focusable>},
    {"transparent", readMember<&WindowSettings::transparent>},
    {"maximized", readMember<&WindowSettings::maximized>},
    {"visible", readMember<&WindowSettings::visible>},
    {"decorations", readMember<&WindowSettings::decorations>},
    {"alwaysOnBottom", readMember<&WindowSettings::alwaysOnBottom>},
    {"alwaysOnTop", readMember<&WindowSettings::alwaysOnTop>},
    {"visibleOnAllWorkspaces", readMember<&WindowSettings::visibleOnAllWorkspaces>},
    {"contentProtected", readMember<&WindowSettings::contentProtected>},
    {"skipTaskbar", readMember<&WindowSettings::skipTaskbar>},
    {"windowClassname", readMember<&WindowSettings::windowClassname>},
    {"theme", readMember<&WindowSettings::theme>},
    {"titleBarStyle", readMember<&WindowSettings::titleBarStyle>},
    {"trafficLightPosition", readMember<&WindowSettings::trafficLightPosition>},
    {"hiddenTitle", readMember<&WindowSettings::hiddenTitle>},
    {"acceptFirstMouse", readMember<&WindowSettings::acceptFirstMouse>},
    {"tabbingIdentifier", readMember<&WindowSettings::tabbingIdentifier>},
    {"additionalBrowserArgs", readMember<&WindowSettings::additionalBrowserArgs>},
    {"shadow", readMember<&WindowSettings::shadow>},
    {"windowEffects", readMember<&WindowSettings::windowEffects>},
    {"incognito", readMember<&WindowSettings::incognito>},
    {"parent", readMember<&WindowSettings::parent>},
    {"proxyUrl", readMember<&WindowSettings::proxyUrl>},
    {"zoomHotkeysEnabled", readMember<&WindowSettings::zoomHotkeysEnabled>},
    {"browserExtensionsEnabled", readMember<&WindowSettings::browserExtensionsEnabled>},
    {"useHttpsScheme", readMember<&WindowSettings::useHttpsScheme>},
    {"devtools", readMember<&WindowSettings::devtools>},
    {"backgroundColor", readMember<&WindowSettings::backgroundColor>},
    {"backgroundThrottling", readMember<&WindowSettings::backgroundThrottling>},
    {"javascriptDisabled", readMember<&WindowSettings::javascriptDisabled>},
    {"allowLinkPreview", readMember<&WindowSettings::allowLinkPreview>},
    {"disableInputAccessoryView", readMember<&WindowSettings::disableInputAccessoryView>},
    {"dataDirectory", readMember<&WindowSettings::dataDirectory>},
    {"dataStoreIdentifier", readMember<&WindowSettings::dataStoreIdentifier>},
    {"scrollBarStyle", readMember<&WindowSettings::scrollBarStyle>},
    {"activityName", readMember<&WindowSettings::activityName>},
    {"createdByActivityName", readMember<&WindowSettings::createdByActivityName>},
    {"requestedBySceneIdentifier", readMember<&WindowSettings::requestedBySceneIdentifier>},
    {"generalAutofillEnabled", readMember<&WindowSettings::generalAutofillEnabled>},
};
// Counts table entries and cannot see the struct itself, so a member added to WindowSettings needs
// an entry at its declared position and this number raised by one.
static_assert(std::size(kFields) == 61, "every WindowSettings member has a key");

// A null leaves the member at its unset value, whatever its type.
Result<void> readField(const Field& field, const json& value, WindowSettings& settings) {
  // Lets the array form skip positions: [null, null, "start.html"] sets just the url. It also
  // means {"width": null} keeps the width of 800 where decode would report an error.
  if (value.is_null()) return success();
  auto read = field.read(value, settings);
  if (!read) {
    return Error{"invalid window setting `" + std::string(field.key) +
                 "`: " + read.error().message};
  }
  return read;
}

}  // namespace

// Returns either complete settings or the first error; partly read settings are dropped on
// failure. An empty object or empty array gives the defaults.
Result<WindowSettings> readWindowSettings(const json& options) {
  WindowSettings settings;
  if (options.is_object()) {
    // Walks the table and not the object, so unknown keys are ignored, and with several bad values
    // the one earliest in the table is reported, whatever the order in the JSON text.
    for (const auto& field : kFields) {
      const auto found = options.find(field.key);
      if (found == options.end()) continue;
      if (auto read = readField(field, *found, settings); !read) return read.error();
    }
    return settings;
  }
  if (options.is_array()) {
    // Extra elements have no key to belong to, and the check also keeps the index into kFields
    // within the table.
    if (options.size() > std::size(kFields)) {
      return Error{"window settings array has " + std::to_string(options.size()) +
                   " elements; at most " + std::to_string(std::size(kFields)) + " are known"};
    }
    // A shorter array sets the leading members: ["tools", true, "tools.html"] fills label, create
    // and url, and the other 58 keep their defaults.
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (auto read = readField(kFields[i], options[i], settings); !read) return read.error();
    }
    return settings;
  }
  // Reached by strings, numbers, booleans and a top-level null, which, unlike a null member, does
  // not stand for the defaults.
  return Error{"window settings must be a JSON object or array"};
}

}  // namespace marovel
