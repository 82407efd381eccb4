#pragma once

#include <functional>

namespace orveka::signpad {

// Runs `call` on this thread while a watcher thread calls `onEvent(false)` about every 20 ms
// and `onEvent(true)` whenever the user presses Ctrl-C; returns the call's result.
int watchCall(const std::function<int()>& call, const std::function<void(bool)>& onEvent);

}  // namespace orveka::signpad
