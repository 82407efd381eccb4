#include "settings_watch.h"

namespace orveka::signpad {

// SIGHUP reads the settings again: nothing to poll.
struct SettingsWatch::Poller {};

SettingsWatch::SettingsWatch(bridge::BridgeServer& /*server*/) {}
SettingsWatch::~SettingsWatch() = default;

}  // namespace orveka::signpad
