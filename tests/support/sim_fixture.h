#pragma once

#include <chrono>
#include <memory>

#include "link/pad_link.h"
#include "settings/port_resolution.h"
#include "settings/settings_store.h"
#include "sim/pad_simulator.h"
#include "sim/trace_text.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"

namespace orveka::test {

// Header only: the support library does not link the simulator.
// A simulated pad on a pseudo-terminal, configured as port 5 of a fresh settings folder, and
// the library's own link on it: "script the pad, drive the link, check the frames".
class SimulatedPad {
 public:
  explicit SimulatedPad(const char* model = "PDX-5000", sim::SimOptions options = {}) {
    settings_.setModel(model);
    storeTestSignKeys(settings_);
    pad_ = std::make_unique<sim::PadSimulator>(std::move(options));
    settings_.setPort(5, pad_->devicePath());
    store_.checkModel();
  }

  sim::PadSimulator& pad() { return *pad_; }
  PadLink& link() { return link_; }
  // Port n and the model, as an export resolves them before it opens the link.
  PadPort port(unsigned n) const { return padPort(store_, n); }
  const TempSettings& settings() const { return settings_; }
  // Re-reads Sign-Model for the link, as every export's model check does.
  void useModel(const char* model) {
    settings_.setModel(model);
    store_.checkModel();
  }

 private:
  TempSettings settings_;
  std::unique_ptr<sim::PadSimulator> pad_;
  SettingsStore store_{platformSettings()};
  PadLink link_;
};

inline long long msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace orveka::test
