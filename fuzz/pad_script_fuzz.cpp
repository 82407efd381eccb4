// Pad scripts as a tester writes them (or mistypes them): the simulator's script loader must
// refuse or apply any text without crashing, and a refused script names its line.
//
// Signature files are the file loader's business, not the script's: the harness leaves out scripts
// whose "customer sign" names anything but a built-in signature, so that no run depends on (or
// waits on) the machine's files.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "sim/pad_script.h"
#include "sim/pad_simulator.h"
#include "sim/signature.h"

namespace {

bool signsFromAFile(const std::string& script) {
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    if (first == "customer" && second == "sign" && !third.empty() &&
        !orveka::sim::Signature::builtIn(third)) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (signsFromAFile(script)) return 0;
  // One simulator serves many scripts; a fresh one now and then keeps its rules from piling up.
  static std::unique_ptr<orveka::sim::PadSimulator> sim;
  static int applied = 0;
  if (!sim || applied >= 256) {
    sim.reset();
    sim = std::make_unique<orveka::sim::PadSimulator>();
    applied = 0;
  }
  std::string error;
  if (orveka::sim::applyPadScript(script, *sim, &error)) {
    ++applied;
  } else if (error.rfind("line ", 0) != 0) {
    __builtin_trap();
  }
  return 0;
}
