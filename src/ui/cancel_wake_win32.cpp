#include <atomic>

#include "ui/cancel_wake.h"

namespace orveka::ui {
namespace {

std::atomic<void (*)()> delivery{nullptr};

}  // namespace

// Windows has no signals that run on a thread the library holds a lock on (a console's Ctrl+C
// handler runs on a thread of its own), so the cancelling thread delivers at once.
void startCancelWake(void (*deliver)()) {
  delivery.store(deliver);
}

void wakeForCancel() {
  if (void (*deliver)() = delivery.load(); deliver != nullptr) deliver();
}

}  // namespace orveka::ui
