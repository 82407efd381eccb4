/*
 * Writes lines and a live drawing to standard error, keeping the drawing below the text. say and
 * draw first send wipe, which moves the cursor up over the old drawing and clears from there, so
 * shown_ and shownLines_ must match the screen and change only under mutex_.
 */
#include "call_console.h"

#include <algorithm>
#include <cstdio>

#include "picture_preview.h"

namespace orveka::signpad {
namespace {

// The pictures' sizes on the screen, frames included, and a line for the cursor below.
constexpr TerminalSize kFullPicture{130, 35};
constexpr TerminalSize kSmallPicture{66, 19};

bool fits(const TerminalSize& terminal, const TerminalSize& picture) {
  return terminal.columns >= picture.columns && terminal.lines >= picture.lines;
}

}  // namespace

CallConsole::CallConsole(bool drawing) {
  if (!drawing) return;
  terminal_ = errorTerminal();
  // A terminal too small for either picture is dropped first. So 80 by 24 gets the small picture
  // and 60 by 24 gets none.
  if (terminal_ && !fits(*terminal_, kSmallPicture)) terminal_.reset();
  small_ = terminal_ && !fits(*terminal_, kFullPicture);
}

void CallConsole::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string CallConsole::wipe() const {
  if (shownLines_ == 0) return {};
  // The count is of newlines, so the way back is right only if the picture ends with one.
  return "\r\x1b[" + std::to_string(shownLines_) + "A\x1b[J";
}

void CallConsole::say(const std::string& line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::fflush(stdout);  // what was said before the call comes first on a shared terminal
  write(wipe() + line + "\n" + shown_);
}

void CallConsole::draw(const SignRowImage& image) {
  // Read without the lock, as terminal_ changes only in the constructor.
  if (!terminal_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::string picture = small_ ? previewRowImageSmall(image) : previewRowImage(image);
  if (picture == shown_) return;
  write(wipe() + picture);
  shown_ = picture;
  shownLines_ = static_cast<int>(std::count(picture.begin(), picture.end(), '\n'));
}

void CallConsole::eraseDrawing() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (shownLines_ == 0) return;
  write(wipe());
  shown_.clear();
  shownLines_ = 0;
}

}  // namespace orveka::signpad
