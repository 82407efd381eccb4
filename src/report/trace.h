#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orveka::report {

// The trace for support, off unless a file is named for it: every frame the library sends and
// receives with its time, the outcome of each wait that brought no bytes, and the call's result,
// appended to the file as readable lines (frame_text.h says what is hidden). One call is traced
// at a time; its reader thread writes into the same trace.

// Starts the trace of an exported call when `path` is not empty; `call` names it and its plain
// arguments (never a secret).
void traceCallBegin(const std::string& path, std::string_view call);
// The call's result and, after a failure, the error line; closes the file.
void traceCallEnd(int result, std::string_view detail);

// True while a call is traced: callers skip building what would not be written.
bool tracing();
void traceSent(std::span<const std::uint8_t> frame);
void traceReceived(std::span<const std::uint8_t> frame, bool intact);
// Any other event of the call: a wait's outcome, a port failure.
void traceEvent(std::string_view text);

// The event line of a request the pad took in its objection window (by silence, or by an answer
// that counts as taking it): from there on the call waits for the customer, and signpad says so.
inline constexpr std::string_view kRequestTakenEvent = "the pad took the request";

}  // namespace orveka::report
