#include "request_taken_watch.h"

#include <fstream>
#include <system_error>

#include "report/trace.h"
#include "settings/settings_backend.h"
#include "settings/trace_path.h"

namespace orveka::signpad {
namespace {

// A frame line can be long, but not this long: a line without its end past it is dropped.
constexpr std::size_t kLongestLine = 64 * 1024;

}  // namespace

bool isRequestTakenLine(const std::string& line) {
  // The event lines are the seconds since the call began ("%9.3f"), a space and the text; the
  // lines of frames carry "PC>PAD"/"PAD>PC" or an indent there, so a pad's text cannot pass.
  std::size_t at = line.find_first_not_of(' ');
  const std::size_t digits = line.find_first_not_of("0123456789", at);
  if (at == std::string::npos || digits == at || digits == std::string::npos) return false;
  if (line.compare(digits, 1, ".") != 0) return false;
  at = digits + 1;
  if (line.find_first_not_of("0123456789", at) != at + 3) return false;
  return line.compare(at + 3, std::string::npos, " " + std::string(report::kRequestTakenEvent)) ==
         0;
}

RequestTakenWatch::RequestTakenWatch() {
  const std::string named = traceFilePath(platformSettings());
  if (!named.empty()) {
    path_ = named;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    offset_ = error ? 0 : size;
    return;
  }
  if (!makePrivateTraceFile(&privateFolder_, &path_)) return;
  removeOnTerminationSignals(privateFolder_, path_);
  setTraceVariable(path_);
}

RequestTakenWatch::~RequestTakenWatch() {
  if (privateFolder_.empty()) return;
  keepOnTerminationSignals();
  setTraceVariable({});
  std::error_code error;
  std::filesystem::remove_all(privateFolder_, error);
}

bool RequestTakenWatch::taken() {
  if (taken_ || path_.empty()) return taken_;
  std::ifstream file(path_, std::ios::binary);
  if (!file) return false;
  file.seekg(static_cast<std::streamoff>(offset_));
  std::string chunk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  offset_ += chunk.size();
  std::size_t from = 0;
  for (std::size_t end = chunk.find('\n'); end != std::string::npos;
       from = end + 1, end = chunk.find('\n', from)) {
    partLine_.append(chunk, from, end - from);
    if (isRequestTakenLine(partLine_)) taken_ = true;
    partLine_.clear();
  }
  partLine_.append(chunk, from);
  if (partLine_.size() > kLongestLine) partLine_.clear();
  return taken_;
}

}  // namespace orveka::signpad
