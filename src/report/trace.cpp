/*
 * Writes one call's frames and events to a file as timed lines. traceCallBegin opens the file,
 * notes the start time and writes a heading; the sent, received and event functions append lines
 * until traceCallEnd writes the result and closes it. They share one Trace object: its mutex
 * guards the file, start time and frame context, while the atomic flag lets callers skip the lock
 * when nothing is traced.
 */
#include "report/trace.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "base/os.h"
#include "report/frame_text.h"
#include "report/trace_text.h"

namespace orveka::report {
namespace {

using Clock = std::chrono::steady_clock;

struct Trace {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::atomic<bool> on{false};
  Clock::time_point startedAt;
  FrameContext context;
};

Trace& trace() {
  static Trace instance;
  return instance;
}

// The wall clock in UTC, to the millisecond: "2026-12-23 13:45:01.123 UTC".
std::string wallClock() {
  using namespace std::chrono;
  const auto now = floor<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d.%03d UTC",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

// One line with the seconds since the call began; the caller holds the lock and `text` is
// escaped already.
void writeLine(Trace& t, std::string_view text) {
  // The flag is read before the lock is taken, so the call may have ended in between; this check
  // under the lock is what decides.
  if (t.file == nullptr) return;
  const double seconds = std::chrono::duration<double>(Clock::now() - t.startedAt).count();
  // The precision bounds the read, as a string_view need not end in a null byte. 1.5 seconds
  // prints as "    1.500 " before the text.
  std::fprintf(t.file, "%9.3f %.*s\n", seconds, static_cast<int>(text.size()), text.data());
  // Each line reaches the file at once: the trace is read after a hang or a crash too.
  std::fflush(t.file);
}

void writeFrame(Trace& t, const char* direction, std::span<const std::uint8_t> frame, bool intact) {
  bool first = true;
  for (const std::string& line : describeFrame(frame, intact, t.context)) {
    // Seven blanks match "PC>PAD" and its space, so further lines align under the first.
    writeLine(t, first ? std::string(direction) + " " + line : "       " + line);
    first = false;
  }
}

}  // namespace

void traceCallBegin(const std::string& path, std::string_view call) {
  Trace& t = trace();
  const std::lock_guard lock(t.mutex);
  if (t.file != nullptr) std::fclose(t.file);
  // A path that names no plain file of its own leaves the call untraced, never held up.
  t.file = path.empty() ? nullptr : openPrivateFileToAppend(path);
  // Another thread may see the flag now, but it waits for the mutex until the start time, context
  // and heading are in place.
  t.on.store(t.file != nullptr, std::memory_order_release);
  if (t.file == nullptr) return;
  t.startedAt = Clock::now();
  // What an earlier call's entry request announced must not decide how this call's answers are
  // masked.
  t.context = FrameContext{};
  const std::string heading = escapedForTrace(call);
  std::fprintf(t.file, "%s %s\n", wallClock().c_str(), heading.c_str());
  std::fflush(t.file);
}

void traceCallEnd(int result, std::string_view detail) {
  Trace& t = trace();
  const std::lock_guard lock(t.mutex);
  if (t.file == nullptr) return;
  std::string line = "result " + std::to_string(result);
  if (!detail.empty()) line += ": " + escapedForTrace(detail);
  writeLine(t, line);
  std::fclose(t.file);
  t.file = nullptr;
  t.on.store(false, std::memory_order_release);
}

bool tracing() {
  return trace().on.load(std::memory_order_acquire);
}

void traceSent(std::span<const std::uint8_t> frame) {
  if (!tracing()) return;
  Trace& t = trace();
  const std::lock_guard lock(t.mutex);
  // The context is updated first, so that a later answer is described by what this request asked
  // for.
  t.context.follow(frame);
  writeFrame(t, "PC>PAD", frame, true);
}

void traceReceived(std::span<const std::uint8_t> frame, bool intact) {
  if (!tracing()) return;
  Trace& t = trace();
  const std::lock_guard lock(t.mutex);
  writeFrame(t, "PAD>PC", frame, intact);
}

void traceEvent(std::string_view text) {
  if (!tracing()) return;
  Trace& t = trace();
  const std::lock_guard lock(t.mutex);
  writeLine(t, escapedForTrace(text));
}

}  // namespace orveka::report
