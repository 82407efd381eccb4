#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace orveka::signpad {

// The options of the call commands.
struct CallOptions {
  int port = 0;  // 0: not given
  int speed = 38400;
  bool json = false;
  bool show = false;            // print PIN fields, passwords, card and account data in the clear
  bool suffixA = false;         // call the name with the A suffix
  double timeoutSeconds = 0;    // 0: wait as long as the library does
  double waitLimitSeconds = 0;  // 0: the library's wait for the customer has no bound
  bool events = false;          // with json: the call's events as JSON lines on stderr
};

// Which of the optional common options a command takes.
enum CallOptionSet : unsigned {
  kWithShow = 1u << 0,
  kWithSuffixA = 1u << 1,
};

// Adds --port, --speed, --json, --timeout, --wait-limit, --events and those of `extra` to
// `command`.
void addCallOptions(CLI::App* command, CallOptions* options, unsigned extra);
// What CLI11 cannot check alone: --port given, and the speed (a warning). Exit status 2 after
// the usage, or 0.
int checkCallOptions(const CLI::App& command, const CallOptions& options);

// The option validators the commands share.
// A --timeout: 0.001 to 86400 seconds (never NaN).
CLI::Validator secondsLimit();
// A --wait-limit: 0 (no bound) or 0.001 to 86400 seconds (never NaN).
CLI::Validator waitLimitSeconds();
// An amount: 1 to 10 decimal digits.
CLI::Validator amountText();
// A pad model by its stored spelling: PDX-5000, PDX-5020 or PDX-IMG.
CLI::Validator padModelName();

// Runs an export on this thread. When it waits for the customer (`waitingFor` not empty) it says
// so on stderr once the pad has taken the request; the pen's strokes are drawn live while the
// customer signs (standard error a terminal, and no --events); Ctrl-C and the end of --timeout
// call orveka_cancel() (a second Ctrl-C while nothing can be cancelled ends the command with
// status 130). --wait-limit is set for the call.
int runCall(const std::string& waitingFor, const CallOptions& options,
            const std::function<int()>& call);

}  // namespace orveka::signpad
