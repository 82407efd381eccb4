#include "link/call_cancel.h"

#include <atomic>
#include <thread>

#include "link/pad_link.h"

namespace orveka::callCancel {
namespace {

enum State : int { kNoCall, kCancellable, kMarked, kSettled };

// No lock: orveka_cancel may run in a signal handler that interrupted the call's own thread
// anywhere, attach and detach included. A detaching link waits until no cancel still uses it.
std::atomic<int> state{kNoCall};
std::atomic<PadLink*> attachedLink{nullptr};
std::atomic<int> cancelsUnderWay{0};

}  // namespace

void beginCall() {
  state.store(kCancellable);
}

bool endCall() {
  return state.exchange(kNoCall) == kMarked;
}

bool settle() {
  int expected = kCancellable;
  return state.compare_exchange_strong(expected, kSettled) || expected != kMarked;
}

bool requested() {
  return state.load() == kMarked;
}

void attach(PadLink& link) {
  attachedLink.store(&link);
}

void detach(PadLink& link) {
  PadLink* expected = &link;
  attachedLink.compare_exchange_strong(expected, nullptr);
  while (cancelsUnderWay.load() != 0) std::this_thread::yield();
}

bool request() {
  int expected = kCancellable;
  if (!state.compare_exchange_strong(expected, kMarked) && expected != kMarked) return false;
  // The mark is set before the wake: a wait that begins after this finds the mark, and one under
  // way is woken.
  cancelsUnderWay.fetch_add(1);
  if (PadLink* link = attachedLink.load(); link != nullptr) link->interruptWaits();
  cancelsUnderWay.fetch_sub(1);
  return true;
}

}  // namespace orveka::callCancel
