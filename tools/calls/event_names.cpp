#include "event_names.h"

#include <array>

#include "OrvekaSignPad.h"

namespace orveka::calls {

const EventName* eventNamed(int kind) {
  static constexpr std::array<EventName, 9> kNames = {{
      {ORVEKA_EVENT_CALL_STARTED, "CALL_STARTED", "callStarted"},
      {ORVEKA_EVENT_PAD_READY, "PAD_READY", "padReady"},
      {ORVEKA_EVENT_REQUEST_TAKEN, "REQUEST_TAKEN", "requestTaken"},
      {ORVEKA_EVENT_PEN, "PEN", "pen"},
      {ORVEKA_EVENT_PEN_UP, "PEN_UP", "penUp"},
      {ORVEKA_EVENT_SIGN_RESTARTED, "SIGN_RESTARTED", "signRestarted"},
      {ORVEKA_EVENT_WINDOW_OPENED, "WINDOW_OPENED", "windowOpened"},
      {ORVEKA_EVENT_WINDOW_CLOSED, "WINDOW_CLOSED", "windowClosed"},
      {ORVEKA_EVENT_CALL_ENDED, "CALL_ENDED", "callEnded"},
  }};
  for (const EventName& name : kNames) {
    if (name.kind == kind) return &name;
  }
  return nullptr;
}

}  // namespace orveka::calls
