/*
 * Names by which the settings backend looks up each value; renaming one makes values already
 * stored read as missing.
 */
#pragma once

namespace orveka::setting {

inline constexpr const char* kModel = "Sign-Model";
inline constexpr const char* kSerialNo = "Sign-SerialNo";
inline constexpr const char* kSignMode = "New-Sign";
inline constexpr const char* kSignKey = "Sign-Key";
inline constexpr const char* kSignMasterKey = "Sign-MasterKey";
inline constexpr const char* kPinKey = "Pin-Key";

}  // namespace orveka::setting
