#include <string.h>

#include "report/failure_note.h"

namespace orveka::report {

std::string systemErrorText(int error) {
  char text[256] = {};
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* got = ::strerror_r(error, text, sizeof text);
  return std::string(got != nullptr ? got : "unknown error");
}

}  // namespace orveka::report
