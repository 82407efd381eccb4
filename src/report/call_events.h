#pragma once

#include <cstddef>

#include "OrvekaSignPad.h"

namespace orveka::report {

// The caller's event handler (orveka_set_event_handler): what the exported call under way does,
// as it happens. Every event goes through one queue, in the order the library saw it, and one
// delivering thread of the call hands them to the handler one at a time; a slow handler holds
// up no thread of the library but that one, and the call returns once its last event is
// delivered. Without a handler nothing is queued and no thread is started.
//
// A PIN, a password or an entry is never part of an event: only its kind and its time.

// How many pen events may wait for a slow handler; later points are dropped while it is full
// (the other events are always kept). The header states the same figure.
inline constexpr std::size_t kPenEventsKept = ORVEKA_EVENT_PEN_QUEUE;

// False, and nothing changed, while a call runs.
bool setEventHandler(OrvekaEventHandler handler, void* context);

// CALL_STARTED of `function` (static storage); starts the delivering thread when a handler is
// set. The milliseconds of every event of the call count from here.
void eventsCallBegin(const char* function);
// CALL_ENDED with the call's result; returns once every event of the call was delivered. A
// handler that threw is noted as the call's partial failure, so the notes are taken after this.
void eventsCallEnd(int result);

// The device check passed: sent once per call, for the first one.
void padReady();
// The pad took the request: from here on the customer acts.
void requestTaken();
void signRestarted();
void windowOpened();
void windowClosed();
// True when called from inside the handler (on the delivering thread): an export called there
// runs within the call it watches.
bool onDeliveringThread();
// True while the call under way has a handler to deliver to.
bool eventsDelivering();
// A pen point the PC received, or the end of a stroke; stamped with the time it is given here.
void penPoint(int x, int y);
void penUp();

}  // namespace orveka::report
