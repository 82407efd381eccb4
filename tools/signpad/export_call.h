#pragma once

#include <functional>
#include <string>

#include "call_report.h"
#include "command_line.h"

namespace orveka::signpad {

// The options every call subcommand takes.
struct CallOptions {
  long port = 1;
  long speed = 38400;
  bool json = false;
  bool show = false;     // print PIN fields and card data in the clear
  bool suffixA = false;  // call the name with the A suffix
};

// Parses --port (required), --speed, --json, --show, --A; false with a message on stderr.
bool readCallOptions(CommandLine& line, const char* usage, CallOptions* options);
// The whole command line of a call command and its common options; false with the usage on
// stderr.
bool parseCallLine(CommandLine& line, int argc, char** argv, const char* usage,
                   CallOptions* options);

// Runs an export while the customer is waited for: says so on stderr, and turns Ctrl-C into
// orveka_cancel() (a second Ctrl-C while nothing can be cancelled ends the command).
int runWaiting(const std::string& waitingFor, long port, const std::function<int()>& call);

// Prints the report and gives the command's exit status: 0 for a result of 0 or more, 10 + n
// for a result of -n (2 stays the status of a usage error).
int finish(const CallReport& report, const CallOptions& options, int result);

// Usage text to stderr; exit status 2.
int usageError(const char* usage, const std::string& message);

}  // namespace orveka::signpad
