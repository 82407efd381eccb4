#include <windows.h>

#include <string>

#include "report/failure_note.h"

namespace orveka::report {

std::string systemErrorText(int error) {
  char text[512] = {};
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD code = static_cast<DWORD>(error);
  // English first, as the caller's log line is; the system's own language where it has none.
  DWORD length = FormatMessageA(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                text, sizeof text, nullptr);
  if (length == 0) length = FormatMessageA(flags, nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "system error";
  return message + " (error " + std::to_string(error) + ")";
}

}  // namespace orveka::report
