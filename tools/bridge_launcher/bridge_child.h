#pragma once

#include <memory>
#include <string>

namespace orveka::launcher {

// One run of signpad serve under the launcher: without a console window, its output appended to
// the launcher's log, in a job object that ends it when the launcher ends (however it ends), and
// with the event by which it can be asked to stop.
class BridgeChild {
 public:
  // Starts `signpad` (its full path) as "signpad.exe serve ARGUMENTS"; nothing when it cannot
  // start, `why` then says why.
  static std::unique_ptr<BridgeChild> start(const std::wstring& signpad,
                                            const std::wstring& arguments,
                                            const std::wstring& logPath, std::string* why);
  ~BridgeChild();
  BridgeChild(const BridgeChild&) = delete;
  BridgeChild& operator=(const BridgeChild&) = delete;

  // The process's handle, to wait on (a HANDLE).
  void* process() const;
  // Its process id, for the log.
  unsigned long processId() const;
  // Whether anyone asked it to stop through its stop event.
  bool stopAskedFor() const;
  // Its exit status once it has ended.
  unsigned long exitStatus() const;
  // Asks it to stop, gives it `graceMs` to end by itself, then ends it; waits at most
  // `graceMs` + 5 s in all.
  void stop(unsigned long graceMs);

  struct Handles;

 private:
  explicit BridgeChild(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

}  // namespace orveka::launcher
