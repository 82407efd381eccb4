#pragma once

#include <string>

namespace orveka {

class SettingsBackend;

// The trace file named for a call: $ORVEKA_TRACE, else the setting ORVEKA_TRACE (on Windows the
// registry value under Software\ORVEKA); empty when neither is set.
std::string traceFilePath(const SettingsBackend& settings);

}  // namespace orveka
