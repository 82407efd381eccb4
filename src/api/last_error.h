#pragma once

#include <string_view>

#include "OrvekaSignPad.h"

namespace orveka {

// The error line of the last failing call made on this thread, as orveka_last_error returns it:
// one English line in UTF-8, empty after a call that succeeded; and its reason, as
// orveka_last_reason returns it.
void publishLastError(std::string_view text, int reason = ORVEKA_REASON_NONE);
int lastReason();
// Copies it as orveka_last_error does: at most size - 1 bytes, cut at a character boundary, then
// a NUL; returns the whole line's length in bytes.
int copyLastError(char* text, int size);

}  // namespace orveka
