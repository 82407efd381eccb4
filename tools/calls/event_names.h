#pragma once

namespace orveka::calls {

// The names of the library's event kinds: the header's (ORVEKA_EVENT_ left off), which signpad
// --events prints, and the bridge's, which its event notifications carry.
struct EventName {
  int kind;
  const char* header;  // "CALL_STARTED"
  const char* bridge;  // "callStarted"
};

// nullptr for a kind newer than this tool.
const EventName* eventNamed(int kind);

}  // namespace orveka::calls
