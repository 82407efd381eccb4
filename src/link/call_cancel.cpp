#include "link/call_cancel.h"

#include <mutex>

#include "link/pad_link.h"

namespace orveka::callCancel {
namespace {

struct Attached {
  std::mutex mutex;
  PadLink* link = nullptr;
};

Attached& attached() {
  static Attached instance;
  return instance;
}

}  // namespace

void attach(PadLink& link) {
  Attached& a = attached();
  const std::lock_guard lock(a.mutex);
  a.link = &link;
}

void detach(PadLink& link) {
  Attached& a = attached();
  const std::lock_guard lock(a.mutex);
  if (a.link == &link) a.link = nullptr;
}

bool cancelWaits() {
  Attached& a = attached();
  // Held while cancelling: the link cannot close and go away meanwhile.
  const std::lock_guard lock(a.mutex);
  return a.link != nullptr && a.link->cancelWaits();
}

}  // namespace orveka::callCancel
