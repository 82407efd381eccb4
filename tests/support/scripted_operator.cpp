/*
 * Stands in for the window system in dialog tests. The library asks the installed backend for a
 * window and gets one that draws nothing; showing it publishes its template and input under mutex_
 * and wakes the waiting test, and destroying it withdraws them. Test input takes the opposite
 * path, through the published input into the dialog, and yields false or an empty value while no
 * window is open. Texts the dialog sets are logged under a second mutex, apart from the window
 * state.
 */
#include "support/scripted_operator.h"

#include <chrono>
#include <thread>

namespace orveka::test {

class ScriptedOperator::Window final : public ui::BackendWindow {
 public:
  Window(ScriptedOperator& op, const ui::DialogTemplate& dialogTemplate, ui::DialogInput& input)
      : op_(op), template_(dialogTemplate), input_(input) {}
  ~Window() override { op_.gone(this); }
  void show() override { op_.shown(this); }
  void setItemText(int controlId, std::string_view text) override { op_.textSet(controlId, text); }
  void enableItem(int, bool) override {}

  const ui::DialogTemplate& dialogTemplate() const { return template_; }
  ui::DialogInput& input() const { return input_; }

 private:
  ScriptedOperator& op_;
  const ui::DialogTemplate& template_;
  ui::DialogInput& input_;
};

ScriptedOperator::ScriptedOperator() {
  ui::installBackend(this);
}

ScriptedOperator::~ScriptedOperator() {
  ui::installBackend(nullptr);
}

std::unique_ptr<ui::BackendWindow> ScriptedOperator::create(
    const ui::DialogTemplate& dialogTemplate, ui::DialogInput& input) {
  // Sleeps without holding mutex_, so the test can still query or wait for windows during the
  // delay.
  if (creationDelayMs_ > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(creationDelayMs_));
  }
  if (failCreation_) return nullptr;
  return std::make_unique<Window>(*this, dialogTemplate, input);
}

void ScriptedOperator::shown(Window* window) {
  std::function<void()> action;
  {
    const std::lock_guard lock(mutex_);
    open_ = window;
    openTemplate_ = &window->dialogTemplate();
    openInput_ = &window->input();
    ++shownCount_;
    // Copied under the lock and run after it is released: the action may call press() or type(),
    // which lock the same non-recursive mutex and would deadlock here.
    action = onShow_;
  }
  changed_.notify_all();
  if (action) action();
}

void ScriptedOperator::onShow(std::function<void()> action) {
  const std::lock_guard lock(mutex_);
  onShow_ = std::move(action);
}

bool ScriptedOperator::post(const ui::Message& message) {
  const std::lock_guard lock(mutex_);
  return openInput_ != nullptr && openInput_->post(message);
}

void ScriptedOperator::gone(Window* window) {
  const std::lock_guard lock(mutex_);
  // A window that is no longer the current one leaves the pointers alone, so destroying an older
  // window late does not hide a newer one already shown.
  if (open_ == window) {
    open_ = nullptr;
    openTemplate_ = nullptr;
    openInput_ = nullptr;
  }
  changed_.notify_all();
}

void ScriptedOperator::textSet(int controlId, std::string_view text) {
  // Called under the dialog's own lock: a lock of its own keeps the order one way.
  const std::lock_guard lock(textsMutex_);
  textsSet_.emplace_back(controlId, std::string(text));
}

bool ScriptedOperator::waitForWindow(int templateId, int timeoutMs) {
  std::unique_lock lock(mutex_);
  // The condition is tested before the first wait, so a window shown before this call is found at
  // once and no wake-up is lost.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return openTemplate_ != nullptr && openTemplate_->id == templateId;
  });
}

bool ScriptedOperator::waitForNoWindow(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return open_ == nullptr; });
}

int ScriptedOperator::openTemplate() const {
  const std::lock_guard lock(mutex_);
  return openTemplate_ == nullptr ? 0 : openTemplate_->id;
}

int ScriptedOperator::windowsShown() const {
  const std::lock_guard lock(mutex_);
  return shownCount_;
}

bool ScriptedOperator::press(int buttonId) {
  const std::lock_guard lock(mutex_);
  if (openInput_ == nullptr) return false;
  bool isButton = false;
  // openTemplate_ is set and cleared together with openInput_, so the null check above covers it
  // as well.
  for (const ui::ControlTemplate& control : openTemplate_->controls) {
    if (control.id == buttonId && control.kind == ui::ControlKind::PushButton) isButton = true;
  }
  // Posting a command does not by itself ask whether the control exists or is enabled, so both are
  // checked before the message is queued.
  if (!isButton || !openInput_->itemEnabled(buttonId)) return false;
  return openInput_->post({ui::kWmCommand, static_cast<std::uintptr_t>(buttonId), 0});
}

bool ScriptedOperator::pressKey(std::uintptr_t virtualKey) {
  const std::lock_guard lock(mutex_);
  return openInput_ != nullptr && openInput_->post({ui::kWmKeyDown, virtualKey, 0});
}

bool ScriptedOperator::type(int editId, std::string_view text) {
  const std::lock_guard lock(mutex_);
  return openInput_ != nullptr && openInput_->operatorEdits(editId, text);
}

bool ScriptedOperator::close() {
  const std::lock_guard lock(mutex_);
  return openInput_ != nullptr && openInput_->post({ui::kWmClose, 0, 0});
}

std::string ScriptedOperator::text(int controlId) const {
  const std::lock_guard lock(mutex_);
  return openInput_ == nullptr ? std::string() : openInput_->itemText(controlId);
}

bool ScriptedOperator::enabled(int controlId) const {
  const std::lock_guard lock(mutex_);
  return openInput_ != nullptr && openInput_->itemEnabled(controlId);
}

std::vector<std::string> ScriptedOperator::textsSetInto(int controlId) const {
  const std::lock_guard lock(textsMutex_);
  std::vector<std::string> out;
  for (const auto& [id, text] : textsSet_) {
    if (id == controlId) out.push_back(text);
  }
  return out;
}

}  // namespace orveka::test
