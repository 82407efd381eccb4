#include "api/call_scope.h"

#include <array>
#include <cstdlib>

#include "OrvekaSignPad.h"
#include "api/last_error.h"
#include "report/failure_note.h"
#include "report/trace.h"
#include "settings/settings_backend.h"

namespace orveka {
namespace {

constexpr const char* kTraceSetting = "ORVEKA_TRACE";

// What a failing call says when no step named its cause.
const char* generalReason(int result) {
  switch (result) {
    case ORVEKA_PORT_FAILED:
      return "the port cannot be opened or configured";
    case ORVEKA_DEVICE_CHECK_FAILED:
      return "the pad did not pass the device check";
    case ORVEKA_REQUEST_FAILED:
      return "the pad did not take the request, or its answer did not arrive";
    case ORVEKA_NO_ANSWER:
      return "the exchange ended without a usable answer from the pad";
    case ORVEKA_CANCELLED:
      return "cancelled on the PC";
    case ORVEKA_NOT_CONFIGURED:
      return "no pad model is configured, or a key value is missing or malformed";
    default:
      return "the call failed";
  }
}

}  // namespace

std::string traceFilePath(const SettingsBackend& settings) {
  if (const char* path = std::getenv(kTraceSetting); path != nullptr && path[0] != '\0') {
    return path;
  }
  std::array<std::uint8_t, 1024> value{};
  const ValueRead read = settings.read(kTraceSetting, value);
  if (read.status != ValueStatus::Ok) return {};
  std::string path(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(read.size));
  // A REG_SZ value may end in its NUL, a file of the settings folder in a newline.
  while (!path.empty() && (path.back() == '\0' || path.back() == '\n')) path.pop_back();
  return path.substr(0, path.find('\0'));
}

CallScope::CallScope(const SettingsBackend& settings, std::string_view title) {
  if (!guard_.held()) return;
  report::clearNotes();
  report::traceCallBegin(traceFilePath(settings), title);
}

int CallScope::finish(int result) {
  const report::CallNotes notes = report::takeNotes();
  std::string line;
  if (result < 0) {
    line = notes.failure.empty() ? generalReason(result) : notes.failure;
  } else {
    line = notes.partialFailure;
  }
  publishLastError(line);
  report::traceCallEnd(result, line);
  return result;
}

int CallScope::refuse(int result) {
  publishLastError("another call is running");
  return result;
}

}  // namespace orveka
