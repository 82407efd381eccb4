#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace orveka {

// The PC's side of a reader exchange: a modal window that the operator confirms or cancels
// while the exchange's reader waits for the pad. It touches no link; the reader ends it by
// posting WM_CLOSE. Its edit boxes start empty, and one of them may hold what the operator typed.
class ReaderWindow : public ui::Dialog {
 public:
  // How one showing ended.
  enum class Ending {
    Confirmed,  // the operator confirmed on the PC
    Cancelled,  // cancel, Esc, close, or WM_CLOSE from the reader
    NoWindow,   // no window could be made (no desktop)
  };
  struct Shown {
    Ending ending = Ending::Cancelled;
    std::string typed;  // the typed box's text when the window took it (wiped by the taker)
  };

  static constexpr int kNoTypedBox = 0;

  // emptiedBoxes: the edit boxes cleared as the window opens; typedBox: the one whose text is
  // taken when the operator confirms (kNoTypedBox for none).
  ReaderWindow(int templateId, std::initializer_list<int> emptiedBoxes, int typedBox = kNoTypedBox);
  ~ReaderWindow() override;

  // Runs the window until it ends. The exchange calls acceptMessages first and starts its reader
  // in between, so an answer that comes before the window has opened still ends it.
  Shown show();

 protected:
  bool OnInitDialog() override;
  // Takes the typed box's text, then ends the window with IDOK.
  void OnOK() override;
  // The typed box's text, kept for the showing's result.
  void takeTypedText();

 private:
  std::vector<int> emptiedBoxes_;
  int typedBox_;
  std::string typed_;
};

}  // namespace orveka
