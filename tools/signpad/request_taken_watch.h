#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace orveka::signpad {

// Learns from the library's support trace when the pad took the call's request, the moment from
// which the call waits for the customer. It reads the trace the user named (ORVEKA_TRACE or its
// setting) from where this call's lines begin; when there is none it points ORVEKA_TRACE at a
// file of its own for the call, in a folder only this user can enter, and removes both
// afterwards. The trace's lines are never shown.
class RequestTakenWatch {
 public:
  // Before the call, while no other thread runs: ORVEKA_TRACE is changed here.
  RequestTakenWatch();
  ~RequestTakenWatch();
  RequestTakenWatch(const RequestTakenWatch&) = delete;
  RequestTakenWatch& operator=(const RequestTakenWatch&) = delete;

  // False when there is no trace to read (the private file could not be made).
  bool watching() const { return !path_.empty(); }
  // True once the trace shows the request taken; each poll reads only what came since the last.
  bool taken();

 private:
  std::filesystem::path path_;
  std::filesystem::path privateFolder_;  // empty: the user's own trace
  std::uintmax_t offset_ = 0;
  std::string partLine_;
  bool taken_ = false;
};

// True for the trace's event line that says the request was taken ("  1.234 <event>").
bool isRequestTakenLine(const std::string& line);

// The platform's parts.
// A new folder only this user can enter with an empty file in it; false when either cannot be made.
bool makePrivateTraceFile(std::filesystem::path* folder, std::filesystem::path* file);
// While the private trace is there, SIGTERM and SIGHUP remove it before they end the process
// as before (one the process ignores stays ignored); nothing where there are no such signals.
void removeOnTerminationSignals(const std::filesystem::path& folder,
                                const std::filesystem::path& file);
// Puts the signals' earlier handling back.
void keepOnTerminationSignals();
// Sets ORVEKA_TRACE for this process and the library in it; an empty path removes it.
void setTraceVariable(const std::filesystem::path& path);

}  // namespace orveka::signpad
