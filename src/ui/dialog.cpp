#include "ui/dialog.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/secure_wipe.h"
#include "link/call_cancel.h"
#include "link/wait_limit.h"
#include "report/call_events.h"
#include "ui/cancel_wake.h"

namespace orveka::ui {
namespace {

using Clock = std::chrono::steady_clock;

// The dialogs open right now, innermost last; orveka_cancel reaches the innermost one through
// `innermost`, without the list's lock (it may run in a signal handler that interrupted the
// list's owner on the same thread). A closing dialog waits until no cancel still uses it.
struct OpenDialogs {
  std::mutex mutex;
  std::vector<Dialog*> dialogs;
  std::atomic<Dialog*> innermost{nullptr};
  std::atomic<int> cancelsUnderWay{0};

  void publish() { innermost.store(dialogs.empty() ? nullptr : dialogs.back()); }
};

OpenDialogs& openDialogs() {
  static OpenDialogs open;
  return open;
}

void markOpen(Dialog* dialog) {
  OpenDialogs& open = openDialogs();
  const std::lock_guard lock(open.mutex);
  open.dialogs.push_back(dialog);
  open.publish();
}

void markClosed(Dialog* dialog) {
  OpenDialogs& open = openDialogs();
  {
    const std::lock_guard lock(open.mutex);
    std::erase(open.dialogs, dialog);
    open.publish();
  }
  while (open.cancelsUnderWay.load() != 0) std::this_thread::yield();
}

// A control's text may be a PIN field or a password: the old bytes are cleared before they are
// replaced or let go, so no freed buffer keeps them.
void replaceText(std::string& text, std::string_view with) {
  secureWipe(text.data(), text.size());
  text.assign(with);
}

// A template id the library does not have still gives a (control-less) dialog, never a crash.
constexpr DialogTemplate kNoTemplate = {0, 0, 0, 0, "System", 10, 0, {}};

// On the cancel's behalf, where locking is safe: the innermost dialog, if its cancel is still
// pending, gets the Esc key; under the list's lock, so it cannot close meanwhile.
void deliverCancel() {
  OpenDialogs& open = openDialogs();
  const std::lock_guard lock(open.mutex);
  if (!open.dialogs.empty()) open.dialogs.back()->postPendingCancel();
}

}  // namespace

int cancelOpenDialog() {
  OpenDialogs& open = openDialogs();
  open.cancelsUnderWay.fetch_add(1);
  Dialog* dialog = open.innermost.load();
  if (dialog != nullptr) dialog->requestCancel();
  open.cancelsUnderWay.fetch_sub(1);
  if (dialog == nullptr) return 0;
  wakeForCancel();
  return 1;
}

Dialog::Dialog(int templateId) : template_(findDialogTemplate(templateId)) {
  if (template_ == nullptr) template_ = &kNoTemplate;
}

Dialog::~Dialog() {
  markClosed(this);
}

std::intptr_t Dialog::DoModal() {
  if (!queue_.isOpen()) queue_.open();
  {
    const std::lock_guard lock(mutex_);
    wipeControls();
    for (const ControlTemplate& control : template_->controls) {
      controls_.push_back({control.id, control.kind, control.styles, control.text,
                           (control.styles & style::kDisabled) == 0});
    }
    timers_.clear();
  }
  ended_ = false;
  result_ = 0;
  std::unique_ptr<BackendWindow> window = activeBackend().create(*template_, *this);
  if (window == nullptr) {
    queue_.close();
    return kNoWindow;
  }
  BackendWindow* shown = window.get();
  {
    const std::lock_guard lock(mutex_);
    window_ = std::move(window);
  }
  cancelRequested_.store(false);
  markOpen(this);
  // A cancel that came before the window was listed as open did not reach it: the call's mark
  // says so, and the window ends at once.
  if (callCancel::requested()) requestCancel();
  startCancelWake(deliverCancel);
  OnInitDialog();
  shown->show();
  report::windowOpened();
  // Every window waits for the customer or the operator: the wait limit bounds it.
  const std::uint32_t limitMs = waitLimit::ms();
  const auto limitDue = Clock::now() + std::chrono::milliseconds(limitMs);
  while (!ended_) {
    // A cancel comes as the Esc key would, in turn with the input before it.
    postPendingCancel();
    Message message;
    if (queue_.tryTake(message) || takeDueTimer(message)) {
      dispatch(message);
      continue;
    }
    if (limitMs != 0 && Clock::now() >= limitDue) {
      waitLimit::noteRanOut(limitMs);
      endAsCancelled();
      continue;
    }
    std::uint32_t waitMs = msUntilNextTimer();
    if (limitMs != 0) waitMs = std::min(waitMs, msUntil(limitDue));
    shown->waitForInput(queue_, waitMs);
  }
  markClosed(this);
  queue_.close();
  std::unique_ptr<BackendWindow> closing;
  {
    const std::lock_guard lock(mutex_);
    closing = std::move(window_);
    timers_.clear();
  }
  closing.reset();
  report::windowClosed();
  {
    const std::lock_guard lock(mutex_);
    wipeControls();
  }
  return result_;
}

void Dialog::endAsCancelled() {
  // As orveka_cancel would: the window's Esc key; a window whose cancel button is disabled
  // ignores that, so its cancel runs all the same.
  dispatch({kWmKeyDown, kVkEscape, 0});
  if (!ended_) OnCancel();
}

void Dialog::EndDialog(std::intptr_t result) {
  result_ = result;
  ended_ = true;
}

void Dialog::acceptMessages() {
  queue_.open();
}

void Dialog::postPendingCancel() {
  if (cancelRequested_.exchange(false)) queue_.post({kWmKeyDown, kVkEscape, 0});
}

bool Dialog::postMessage(std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam) {
  return queue_.post({id, wParam, lParam});
}

bool Dialog::post(const Message& message) {
  return queue_.post(message);
}

bool Dialog::isOpen() const {
  const std::lock_guard lock(mutex_);
  return window_ != nullptr;
}

void Dialog::wipeControls() {
  for (Control& control : controls_) replaceText(control.text, {});
  controls_.clear();
}

Dialog::Control* Dialog::findControl(int controlId) {
  const auto found = std::find_if(controls_.begin(), controls_.end(),
                                  [controlId](const Control& c) { return c.id == controlId; });
  return found == controls_.end() ? nullptr : &*found;
}

const Dialog::Control* Dialog::findControl(int controlId) const {
  return const_cast<Dialog*>(this)->findControl(controlId);
}

void Dialog::setItemText(int controlId, std::string_view text) {
  const std::lock_guard lock(mutex_);
  Control* control = findControl(controlId);
  if (control == nullptr) return;
  replaceText(control->text, text);
  if (window_ != nullptr) window_->setItemText(controlId, text);
}

std::string Dialog::itemText(int controlId) const {
  const std::lock_guard lock(mutex_);
  const Control* control = findControl(controlId);
  return control == nullptr ? std::string() : control->text;
}

void Dialog::enableItem(int controlId, bool enabled) {
  const std::lock_guard lock(mutex_);
  Control* control = findControl(controlId);
  if (control == nullptr) return;
  control->enabled = enabled;
  if (window_ != nullptr) window_->enableItem(controlId, enabled);
}

void Dialog::pictureChanged(int controlId) {
  const std::lock_guard lock(mutex_);
  if (window_ != nullptr) window_->pictureChanged(controlId);
}

bool Dialog::itemEnabled(int controlId) const {
  const std::lock_guard lock(mutex_);
  const Control* control = findControl(controlId);
  return control != nullptr && control->enabled;
}

bool Dialog::operatorEdits(int controlId, std::string_view utf8) {
  const std::lock_guard lock(mutex_);
  Control* control = findControl(controlId);
  if (control == nullptr || control->kind != ControlKind::EditBox || !control->enabled ||
      (control->styles & style::kReadOnly) != 0) {
    return false;
  }
  replaceText(control->text, utf8);
  return true;
}

void Dialog::SetTimer(unsigned id, std::uint32_t ms) {
  setTimerFrom(id, ms, Clock::now());
}

void Dialog::setTimerFrom(unsigned id, std::uint32_t ms, Clock::time_point since) {
  bool dueFirst = true;
  {
    const std::lock_guard lock(mutex_);
    const std::chrono::milliseconds period(ms);
    const auto due = since + period;
    // The loop sleeps until the earliest timer it knew of; it need only be woken when this one
    // comes due before that. A later one is found when the loop next wakes.
    for (const Timer& t : timers_) {
      if (t.due <= due) dueFirst = false;
    }
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
    timers_.push_back({id, period, due});
  }
  if (dueFirst) queue_.wake();
}

void Dialog::KillTimer(unsigned id) {
  const std::lock_guard lock(mutex_);
  std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

bool Dialog::takeDueTimer(Message& out) {
  const std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  auto due = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->due <= now && (due == timers_.end() || it->due < due->due)) due = it;
  }
  if (due == timers_.end()) return false;
  due->due = now + due->period;
  out = {kWmTimer, due->id, 0};
  return true;
}

std::uint32_t Dialog::msUntilNextTimer() const {
  const std::lock_guard lock(mutex_);
  if (timers_.empty()) return MessageQueue::kForever;
  auto next = timers_.front().due;
  for (const Timer& timer : timers_) next = std::min(next, timer.due);
  return msUntil(next);
}

std::uint32_t Dialog::msUntil(std::chrono::steady_clock::time_point due) {
  const auto now = Clock::now();
  if (due <= now) return 0;
  // Rounded up, so the wait never ends just before the time is due.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
  return static_cast<std::uint32_t>(std::min<long long>(left, MessageQueue::kForever - 1));
}

void Dialog::pressButton(int controlId) {
  if (controlId == kIdOk) {
    OnOK();
  } else if (controlId == kIdCancel) {
    OnCancel();
  } else {
    OnCommand(controlId);
  }
}

bool Dialog::PreTranslateMessage(const Message& message) {
  if (message.id != kWmKeyDown) return false;
  int target = 0;
  if (message.wParam == kVkReturn) {
    target = kIdOk;
    for (const ControlTemplate& control : template_->controls) {
      if ((control.styles & style::kDefaultButton) != 0) target = control.id;
    }
  } else if (message.wParam == kVkEscape) {
    target = kIdCancel;
  } else {
    return false;
  }
  {
    const std::lock_guard lock(mutex_);
    const Control* button = findControl(target);
    if (button != nullptr && !button->enabled) return true;
  }
  pressButton(target);
  return true;
}

void Dialog::dispatch(const Message& message) {
  if (PreTranslateMessage(message)) return;
  if (OnMessage(message)) return;
  switch (message.id) {
    case kWmCommand:
      pressButton(static_cast<int>(message.wParam));
      break;
    case kWmClose:
      // A dialog turns its close request into the cancel button, as the system's dialogs do.
      OnCancel();
      break;
    case kWmTimer:
      OnTimer(static_cast<unsigned>(message.wParam));
      break;
    default:
      break;
  }
}

}  // namespace orveka::ui
