#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window_backend.h"

namespace orveka::test {

// The operator at the PC, played by the test: a window backend that shows nothing and lets the
// test press buttons and keys, type into edit boxes and read controls. Installed for its lifetime.
class ScriptedOperator final : public ui::WindowBackend {
 public:
  ScriptedOperator();
  ~ScriptedOperator() override;
  ScriptedOperator(const ScriptedOperator&) = delete;
  ScriptedOperator& operator=(const ScriptedOperator&) = delete;

  const char* name() const override { return "scripted"; }
  std::unique_ptr<ui::BackendWindow> create(const ui::DialogTemplate& dialogTemplate,
                                            ui::DialogInput& input) override;

  // Waits until a window of `templateId` is shown; false on time-out.
  bool waitForWindow(int templateId, int timeoutMs = 5000);
  // Waits until no window is open; false on time-out.
  bool waitForNoWindow(int timeoutMs = 5000);
  int openTemplate() const;  // 0 when no window is open
  int windowsShown() const;

  // Operator input into the open window; false when there is none, or the control cannot take
  // it (no such button, a disabled one, an edit box that is read-only or disabled).
  bool press(int buttonId);
  bool pressKey(std::uintptr_t virtualKey);
  bool type(int editId, std::string_view text);
  bool close();  // the window's close box
  // Any message, as another window of the POS program would post it.
  bool post(const ui::Message& message);

  std::string text(int controlId) const;
  bool enabled(int controlId) const;
  // Texts the library put into a control, in order, for the windows shown so far.
  std::vector<std::string> textsSetInto(int controlId) const;

  // Holds back the next windows' creation by this long (a slow window system).
  void delayCreation(int ms) { creationDelayMs_ = ms; }
  // The next windows cannot be created (the window system refuses).
  void failCreation(bool fail) { failCreation_ = fail; }
  // Runs on the dialog's thread as each window is shown (inside its modal loop's caller).
  void onShow(std::function<void()> action);

 private:
  class Window;
  friend class Window;
  void shown(Window* window);
  void gone(Window* window);
  void textSet(int controlId, std::string_view text);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Window* open_ = nullptr;
  const ui::DialogTemplate* openTemplate_ = nullptr;
  ui::DialogInput* openInput_ = nullptr;
  int shownCount_ = 0;
  std::atomic<int> creationDelayMs_{0};
  std::atomic<bool> failCreation_{false};
  std::function<void()> onShow_;
  mutable std::mutex textsMutex_;
  std::vector<std::pair<int, std::string>> textsSet_;
};

}  // namespace orveka::test
