#pragma once

#include <string>
#include <string_view>

#include "api/call_guard.h"

namespace orveka {

class SettingsBackend;

// One exported call from its entry to its result: the one-call-at-a-time guard, orveka_cancel's
// reach (callCancel), the support trace, the caller's events (the first and the last), and the
// error line the caller reads with orveka_last_error.
class CallScope {
 public:
  // `title` names the call and its plain arguments in the trace; `function` is the export's
  // name (static storage) for the caller's event handler.
  CallScope(const SettingsBackend& settings, const char* function, std::string_view title);
  ~CallScope() = default;
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  // False when another call holds the controllers: then only refuse() may follow.
  bool held() const { return guard_.held(); }
  // The call's result: publishes the reason of a failure (or an empty line after a success)
  // and ends the trace.
  int finish(int result);
  // A call refused because another one runs; the running call's notes and trace stay its own.
  int refuse(int result);

 private:
  CallGuard guard_;
};

}  // namespace orveka
