/*
 * Builds a watch that ignores its server and leaves watcher_ null.
 */
#include "stop_request.h"

namespace orveka::signpad {

struct StopRequestWatch::Watcher {};

StopRequestWatch::StopRequestWatch(bridge::BridgeServer&) {}

StopRequestWatch::~StopRequestWatch() = default;

}  // namespace orveka::signpad
