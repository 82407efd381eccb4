// Pad scripts as a tester writes them (or mistypes them): the simulator's script loader must
// refuse or apply any text without crashing, and a refused script names its line.
//
// Signature files are the file loader's business, not the script's: the harness leaves out scripts
// whose "customer sign" names anything but a built-in signature, so that no run depends on (or
// waits on) the machine's files.
//
// One simulator serves every run, and what a script set up is forgotten before the run ends: each
// run frees what it allocated, so the fuzzer's leak check stays on for the whole run and never has
// to scan a heap of piled-up rules (speed figures: scripts/fuzz-long.sh).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sim/pad_script.h"
#include "sim/pad_simulator.h"
#include "sim/signature.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first three words of a line, split as the script loader splits them.
void firstWords(std::string_view line, std::string_view (&words)[3]) {
  std::size_t at = 0;
  for (std::string_view& word : words) {
    while (at < line.size() && isBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    word = line.substr(start, at - start);
  }
}

bool builtInName(std::string_view name) {
  static const std::vector<std::string> names = orveka::sim::Signature::builtInNames();
  for (const std::string& each : names) {
    if (each == name) return true;
  }
  return false;
}

bool signsFromAFile(std::string_view script) {
  for (std::size_t start = 0; start < script.size();) {
    std::size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(start, end - start);
    start = end + 1;
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    std::string_view words[3];
    firstWords(line, words);
    if (words[0] == "customer" && words[1] == "sign" && !words[2].empty() &&
        !builtInName(words[2])) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Every line is read on its own and nothing in the loader depends on a script's length, so a
// longer script only repeats what shorter ones try; a -max_len given on the command line wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
  }
  static std::vector<char*> args;
  static char maxLen[] = "-max_len=1024";
  args.assign(*argv, *argv + *argc);
  args.push_back(maxLen);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (signsFromAFile(script)) return 0;
  static orveka::sim::PadSimulator sim;
  std::string error;
  if (orveka::sim::applyPadScript(script, sim, &error)) {
    sim.forgetScript();
  } else if (error.rfind("line ", 0) != 0) {
    __builtin_trap();
  }
  return 0;
}
