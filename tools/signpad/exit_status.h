#pragma once

namespace orveka::signpad {

// The exit statuses of every signpad command; `signpad --help` and the README list them.
enum ExitStatus : int {
  kExitOk = 0,             // done; for a call: the export returned 0 or more
  kExitFailed = 1,         // the command could not do its work (a file, a setting, sign data)
  kExitUsage = 2,          // the command line was wrong; nothing was sent to a pad
  kExitNoPicture = 3,      // a signature's sign data came, but a picture file was not written
  kExitResultBase = 10,    // 10 + n: the export returned -n (11 ... 16)
  kExitInterrupted = 130,  // a second Ctrl-C while nothing could be cancelled
};

// The status for an export's result: 0 for 0 or more, 10 + n for -n.
int exitForResult(int result);

// The table above as `signpad --help` prints it.
extern const char kExitStatusHelp[];

}  // namespace orveka::signpad
