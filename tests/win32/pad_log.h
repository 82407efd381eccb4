#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The log that run_under_wine.py keeps for each pad: one line per frame the pad received ("rx")
// and per write it made ("tx"), with the time on CLOCK_REALTIME in nanoseconds.
namespace orveka::wintest {

struct PadEvent {
  std::int64_t ns = 0;
  bool received = false;  // rx: a frame from the library; tx: what the pad sent
  std::string text;       // the payload in hex ("A0 39 39"), "pen-up" or "bad"
  int code = -1;          // the payload's first byte; -1 for pen strokes and bad frames
};

class PadLog {
 public:
  explicit PadLog(const std::string& pad) {
    const char* folder = std::getenv("ORVEKA_WINE_PAD_LOGS");
    if (folder != nullptr) path_ = std::string(folder) + "\\" + pad + ".log";
  }

  bool present() const { return !path_.empty(); }

  // Every event so far; a test takes size() before a call and reads from there afterwards.
  std::vector<PadEvent> events() const {
    std::vector<PadEvent> all;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // no newline yet: a line still being written
      std::istringstream fields(line);
      PadEvent event;
      std::string direction;
      if (!(fields >> event.ns >> direction)) continue;
      event.received = direction == "rx";
      std::getline(fields >> std::ws, event.text);
      if (event.text.size() >= 2 && event.text != "pen-up" && event.text != "bad") {
        event.code = std::stoi(event.text.substr(0, 2), nullptr, 16);
      }
      all.push_back(event);
    }
    return all;
  }
  std::size_t size() const { return events().size(); }

  std::vector<PadEvent> since(std::size_t mark) const {
    std::vector<PadEvent> all = events();
    if (mark >= all.size()) return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
  }

  // The codes of the frames the pad received after `mark`, in order.
  std::vector<int> receivedCodes(std::size_t mark) const {
    std::vector<int> codes;
    for (const PadEvent& event : since(mark)) {
      if (event.received) codes.push_back(event.code);
    }
    return codes;
  }

 private:
  std::string path_;
};

// The index of the last event in `events` that matches, or -1.
template <typename Match>
int lastIndex(const std::vector<PadEvent>& events, Match match) {
  for (int i = static_cast<int>(events.size()) - 1; i >= 0; --i) {
    if (match(events[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

}  // namespace orveka::wintest
