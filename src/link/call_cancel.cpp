#include "link/call_cancel.h"

#include <atomic>
#include <thread>

#include "link/pad_link.h"

namespace orveka::callCancel {
namespace {

// No lock: orveka_cancel may run in a signal handler that interrupted attach or detach on the
// same thread. A detaching link waits until no cancel still uses it.
std::atomic<PadLink*> attachedLink{nullptr};
std::atomic<int> cancelsUnderWay{0};

}  // namespace

void attach(PadLink& link) {
  attachedLink.store(&link);
}

void detach(PadLink& link) {
  PadLink* expected = &link;
  attachedLink.compare_exchange_strong(expected, nullptr);
  while (cancelsUnderWay.load() != 0) std::this_thread::yield();
}

bool cancelWaits() {
  cancelsUnderWay.fetch_add(1);
  PadLink* link = attachedLink.load();
  const bool cancelled = link != nullptr && link->cancelWaits();
  cancelsUnderWay.fetch_sub(1);
  return cancelled;
}

}  // namespace orveka::callCancel
