#pragma once

#include "base/key_value.h"

namespace orveka {

class SettingsBackend;

// Reads and validates the key value `name` (Sign-Key, Sign-MasterKey, Pin-Key) into `key`. False
// (the digits cleared, the reason noted without the value) for a missing or malformed value.
bool loadKeyValue(const SettingsBackend& backend, const char* name, KeyValue& key);

}  // namespace orveka
