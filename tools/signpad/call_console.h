#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "sign/codec/sign_images.h"
#include "tool_os.h"

namespace orveka::signpad {

// Standard error while a call runs: the tool's lines (the wait, a time-out, a cancel, the
// events) and, on a terminal, the strokes drawn live below them. Lines and drawing come from
// several threads (the library's, the watcher's); one lock keeps each whole, and a line said
// while the drawing is up goes above it, the drawing following.
class CallConsole {
 public:
  // `drawing`: whether strokes may be drawn (they are only on a terminal large enough).
  explicit CallConsole(bool drawing);
  ~CallConsole() { eraseDrawing(); }
  CallConsole(const CallConsole&) = delete;
  CallConsole& operator=(const CallConsole&) = delete;

  // One line (without its newline) on standard error.
  void say(const std::string& line);
  // Draws the picture, or redraws it in place; nothing where there is no drawing.
  void draw(const SignRowImage& image);
  // Takes the drawing off the screen (the report shows the pad's own picture next).
  void eraseDrawing();

 private:
  void write(const std::string& text);
  std::string wipe() const;  // back to the drawing's first line, the rest of the screen cleared

  std::mutex mutex_;
  std::optional<TerminalSize> terminal_;
  bool small_ = false;  // the Braille picture: the full one does not fit
  std::string shown_;   // the picture on the screen now (empty: none)
  int shownLines_ = 0;
};

}  // namespace orveka::signpad
