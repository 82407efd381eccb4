#pragma once

namespace orveka {

class PadLink;

// orveka_cancel's reach beyond an open window: the waits of the call under way, on the link it
// opened. One call runs at a time, so one link is the call's; a link attaches itself when it
// opens and detaches when it closes.
namespace callCancel {

void attach(PadLink& link);
void detach(PadLink& link);
// Any thread, and async-signal-safe: neither locks nor allocates. Ends the wait under way on the
// call's link, and every later wait of the call, when the call may be given up there; true when
// it did.
bool cancelWaits();

}  // namespace callCancel
}  // namespace orveka
