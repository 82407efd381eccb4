#pragma once

namespace orveka::ui {

// How orveka_cancel reaches an open dialog's modal loop. The cancel itself only sets a flag, as
// it may run in a signal handler that interrupted the loop's own thread while that held the
// queue's lock; `deliver` then posts on its behalf, from where locking is safe (a thread of its
// own where signals exist, the cancelling thread where they do not).
//
// startCancelWake: once, before the first dialog can be cancelled; later calls do nothing.
// wakeForCancel: async-signal-safe; runs `deliver` soon (or at once).
void startCancelWake(void (*deliver)());
void wakeForCancel();

}  // namespace orveka::ui
