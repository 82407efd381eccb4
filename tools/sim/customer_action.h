#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/signature.h"

namespace orveka::sim {

// What the customer does at the pad while it waits for them. The pad turns it into the answer
// of the request it is waiting on (the entry, PIN, card, account or e-money answer, or
// pen frames after a sign start).
struct CustomerAction {
  enum class Kind {
    Enter,     // keys or presents `data` and confirms (the answer's data)
    Sign,      // draws `signature`
    PressEsc,  // cancels on the pad: an ESC frame
    GiveUp,    // the pad gives up waiting: an EOT frame
  };
  Kind kind = Kind::Enter;
  std::vector<std::uint8_t> data;
  std::optional<Signature> signature;
  int delayMs = 300;    // after the pad starts waiting (past the library's 100 ms objection window)
  bool repeat = false;  // serves every fitting request, not just the next one

  // A signature serves only a sign start; keyed data serves every other waiting request.
  bool fits(bool signStart) const {
    if (kind == Kind::Sign) return signStart;
    if (kind == Kind::Enter) return !signStart;
    return true;
  }
};

}  // namespace orveka::sim
