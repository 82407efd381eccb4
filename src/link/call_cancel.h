#pragma once

namespace orveka {

class PadLink;

// orveka_cancel's one mechanism: a mark on the call under way. The call's cancellable points
// (the port's open, the device check, each pause, every wait for the pad, the windows, the
// wait limit) look at the mark before they wait, and orveka_cancel wakes the wait under way, so
// a cancel that comes between two waits ends the next one at once instead of being lost.
//
// A call has four states: none runs; it runs and may be cancelled; it is marked (it will end as
// cancelled); it is settled (past its point of no return: the pad's answer is in, or an e-money
// request that may move money is on the pad). A settled call refuses a cancel and does not
// remember it.
namespace callCancel {

// The export's side (the one call that runs). beginCall: cancels count from now on. endCall:
// none do any more; true when the call was marked.
void beginCall();
bool endCall();
// The point of no return: true when the call is settled (or none runs), false when a cancel
// marked it first (the caller then ends as cancelled instead of going on).
bool settle();
// The mark is there: every cancellable point ends at once.
bool requested();

// The link of the call, whose wait a cancel wakes; a link attaches itself when it opens and
// detaches when it closes (detach waits until no cancel still uses it).
void attach(PadLink& link);
void detach(PadLink& link);

// orveka_cancel: any thread, and async-signal-safe (neither locks nor allocates). Marks a call
// that may be cancelled and wakes its link's wait; true when the call under way will end as
// cancelled (also when it was marked already), false when none runs or it is settled.
bool request();

}  // namespace callCancel
}  // namespace orveka
