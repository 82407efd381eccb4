#pragma once

#include <array>
#include <functional>

#include "base/key_value.h"
#include "link/pad_model.h"

namespace orveka {

// The settings a signature call works with, read above the controller and handed to it: the
// signature reads no settings itself.
struct SignSettings {
  // New-Sign: '0' the sign data (built on the PC for a model that draws it there), '1' the pad's
  // sign data, any other: none.
  char mode = '\0';
  std::array<char, 17> serial{};                    // Sign-SerialNo, for sign data built on the PC
  const PadModelFacts* model = &padModelFacts({});  // Sign-Model
  // Loads Sign-Key and Sign-MasterKey once the call's arguments are checked, before the port is
  // opened; false (the reason noted) when either is missing or malformed.
  std::function<bool(KeyValue& signKey, KeyValue& masterKey)> loadKeys;
};

}  // namespace orveka
