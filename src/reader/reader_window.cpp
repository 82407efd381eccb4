#include "reader/reader_window.h"

#include "base/secure_wipe.h"

namespace orveka {

ReaderWindow::ReaderWindow(int templateId, std::initializer_list<int> emptiedBoxes, int typedBox)
    : ui::Dialog(templateId), emptiedBoxes_(emptiedBoxes), typedBox_(typedBox) {}

ReaderWindow::~ReaderWindow() {
  secureWipe(typed_);
}

ReaderWindow::Shown ReaderWindow::show() {
  secureWipe(typed_);
  typed_.clear();
  const std::intptr_t result = DoModal();
  Shown shown;
  // A window that could not be made is no confirmation.
  if (result == ui::kNoWindow) {
    shown.ending = Ending::NoWindow;
  } else if (result != ui::kIdCancel) {
    shown.ending = Ending::Confirmed;
  }
  // Copied, not moved: a moved short text would leave its bytes behind in typed_.
  shown.typed = typed_;
  secureWipe(typed_);
  typed_.clear();
  return shown;
}

bool ReaderWindow::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  for (const int box : emptiedBoxes_) setItemText(box, "");
  return true;
}

void ReaderWindow::OnOK() {
  takeTypedText();
  EndDialog(ui::kIdOk);
}

void ReaderWindow::takeTypedText() {
  if (typedBox_ != kNoTypedBox) typed_ = itemText(typedBox_);
}

}  // namespace orveka
