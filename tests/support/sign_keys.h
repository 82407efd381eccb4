#pragma once

#include "support/pty_pair.h"

namespace orveka::test {

// Key values for tests and tools that stand in for the pads' own (16 upper-case hex digits).
inline constexpr const char* kTestSignKey = "1F2E3D4C5B6A7988";
inline constexpr const char* kTestSignMasterKey = "A1B2C3D4E5F60718";

// Stores both values as Sign-Key and Sign-MasterKey in `settings`.
void storeTestSignKeys(const TempSettings& settings);

}  // namespace orveka::test
