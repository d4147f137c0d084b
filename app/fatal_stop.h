#pragma once

#include <string>
#include <string_view>

namespace marovel {

inline constexpr std::string_view kStartFailedText = "Marovel Pelto failed to start";
inline constexpr std::string_view kSetupFailedText = "Failed to setup app: ";
// Status of a fatal stop: neither 0 (normal end) nor 101 (settings never delivered); on
// Windows, the fail-fast code "fatal application exit".
inline constexpr int kFatalStopStatus = 7;
inline constexpr int kSettingsLostStatus = 101;

// "<thread>: <text>", one line without its break: line breaks inside `text` become spaces.
std::string fatalStopLine(std::string_view threadName, std::string_view text);

// Writes the fatal line for the calling thread to standard error and ends the process at
// once: no exit handlers, no clean-up.
[[noreturn]] void fatalStop(std::string_view text);

// The settings thread ended without handing over the record: one line, then status 101.
[[noreturn]] void settingsLostStop(std::string_view settingsThreadName);

}  // namespace marovel
