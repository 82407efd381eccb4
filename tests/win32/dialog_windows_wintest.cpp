#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dialog_resource_styles.h"
#include "modal_run.h"
#include "ui/backend_choice.h"
#include "ui/backend_win32/module_resources.h"
#include "ui/backend_win32/wide_text.h"
#include "ui/dialog.h"
#include "ui/presentation/dib_image.h"

namespace orveka {
namespace {

using ui::win32::wideFromUtf8;
using wintest::classOf;
using wintest::ModalRun;
using wintest::textOf;
using wintest::waitUntil;
using namespace std::chrono_literals;

bool displayPresent() {
  return std::getenv("DISPLAY") != nullptr;
}

// What a window shows: its client area printed into a 32-bit bitmap, as 0x00RRGGBB values.
class Capture {
 public:
  // Takes a snapshot: the pixels are copied out before the GDI objects are freed, so the result
  // stays valid after the window repaints or closes. To see a later state, make a new Capture, as
  // the polling lambdas below do.
  explicit Capture(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    width_ = client.right;
    height_ = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    // A negative height makes the bitmap top-down, so row 0 is the top line and at() can index y *
    // width + x without flipping.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    PrintWindow(window, memory, PW_CLIENTONLY);
    // GDI may batch drawing calls. The flush completes them before the bitmap's memory is read
    // directly.
    GdiFlush();
    pixels_.assign(static_cast<const std::uint32_t*>(bits),
                   static_cast<const std::uint32_t*>(bits) + width_ * height_);
    // A bitmap cannot be deleted properly while it is selected into a DC, so the previous object
    // goes back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t at(int x, int y) const {
    // The top byte of a 32-bit pixel carries no colour and may hold anything, so it is masked off
    // before comparing. x and y must lie within width() and height().
    return pixels_[static_cast<std::size_t>(y * width_ + x)] & 0xFFFFFFu;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// ---- the resource script against the template data ----

// Reads DLGTEMPLATEEX / DLGITEMTEMPLATEEX records.
class DialogResourceReader {
 public:
  // Keeps only a cursor into the caller's data, which must outlive the reader. Each read moves the
  // cursor on, so fields must be taken in record order, including the ones nobody compares.
  explicit DialogResourceReader(const std::uint8_t* data) : at_(data) {}
  template <typename T>
  T take() {
    // memcpy reads a T out of raw bytes without needing the address to be aligned for T.
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // A name or an ordinal (0xFFFF, then the number); classes by ordinal come back by name.
  std::wstring nameOrOrdinal() {
    // The first WORD decides the form: 0xFFFF announces an ordinal, anything else is already the
    // first character, so the loop below starts with it. A lone 0 gives an empty string.
    const auto first = take<WORD>();
    if (first == 0xFFFF) {
      switch (take<WORD>()) {
        case 0x80:
          return L"Button";
        case 0x81:
          return L"Edit";
        case 0x82:
          return L"Static";
        default:
          return L"#ordinal";
      }
    }
    std::wstring text;
    for (WORD c = first; c != 0; c = take<WORD>()) text.push_back(static_cast<wchar_t>(c));
    return text;
  }
  // Item records start on DWORD boundaries counted from the start of the template, while the text
  // or extra data before them can end in between. From offset 70 this moves to 72; from 72 it does
  // not move.
  void alignToDword(const std::uint8_t* base) {
    while ((at_ - base) % 4 != 0) ++at_;
  }

 private:
  const std::uint8_t* at_;
};

TEST(Win32Resources, EveryDialogResourceMatchesItsTemplate) {
  HMODULE module = ui::win32::resourceModule();
  for (const ui::DialogTemplate* wanted : ui::allDialogTemplates()) {
    SCOPED_TRACE(wanted->id);
    // 5 is the number behind RT_DIALOG, written out in the wide form that FindResourceW takes.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(wanted->id), MAKEINTRESOURCEW(5));
    ASSERT_NE(found, nullptr);
    const auto* base = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    DialogResourceReader read(base);
    EXPECT_EQ(read.take<WORD>(), 1);       // version
    EXPECT_EQ(read.take<WORD>(), 0xFFFF);  // the extended form
    read.take<DWORD>();                    // help id
    read.take<DWORD>();                    // extended style
    EXPECT_EQ(read.take<DWORD>(), ui::win32::dialogStyle(wanted->windowStyles));
    const WORD count = read.take<WORD>();
    // A wrong count stops the test here, since the item loop would otherwise read bytes that are
    // not item records.
    ASSERT_EQ(count, wanted->controls.size());
    // The dialog's x and y, read past without a comparison.
    read.take<short>();
    read.take<short>();
    EXPECT_EQ(read.take<short>(), wanted->width);
    EXPECT_EQ(read.take<short>(), wanted->height);
    EXPECT_EQ(read.nameOrOrdinal(), L"");  // no menu
    EXPECT_EQ(read.nameOrOrdinal(), L"");  // the standard dialog class
    EXPECT_EQ(read.nameOrOrdinal(), L"");  // no caption
    EXPECT_EQ(read.take<WORD>(), wanted->fontSize);
    // Weight, italic flag and character set stand between the point size and the font name; they
    // are only stepped over.
    read.take<WORD>();
    read.take<BYTE>();
    read.take<BYTE>();
    EXPECT_EQ(read.nameOrOrdinal(), wideFromUtf8(wanted->fontName));
    for (const ui::ControlTemplate& control : wanted->controls) {
      SCOPED_TRACE(control.id);
      read.alignToDword(base);
      read.take<DWORD>();
      read.take<DWORD>();
      EXPECT_EQ(read.take<DWORD>(), ui::win32::controlStyle(control));
      EXPECT_EQ(read.take<short>(), control.x);
      EXPECT_EQ(read.take<short>(), control.y);
      EXPECT_EQ(read.take<short>(), control.width);
      EXPECT_EQ(read.take<short>(), control.height);
      // The extended record holds the id as a DWORD. Narrowed to a signed 16-bit value, 0xFFFF and
      // 0xFFFFFFFF both come out as -1.
      EXPECT_EQ(static_cast<std::int16_t>(read.take<DWORD>()), control.id);
      // Window class names ignore case in Windows, so the comparison does too.
      EXPECT_EQ(_wcsicmp(read.nameOrOrdinal().c_str(), ui::win32::controlClassName(control.kind)),
                0);
      EXPECT_EQ(read.nameOrOrdinal(), wideFromUtf8(control.text));
      // Each item ends with a byte count and that many bytes of creation data. They must be
      // consumed, or the next alignment would start from the wrong offset.
      const WORD extra = read.take<WORD>();
      for (WORD i = 0; i < extra; ++i) read.take<BYTE>();
    }
  }
}

// Loads each id by both routes and compares size, colour table and pixels, so a picture changed on
// one side only fails here.
TEST(Win32Resources, BitmapResourcesAreTheLibrarysBitmaps) {
  for (int id = 4001; id <= 4008; ++id) {
    SCOPED_TRACE(id);
    DibImage fromResource;
    DibImage embedded;
    ASSERT_TRUE(ui::win32::loadBitmapResource(id, fromResource));
    ASSERT_NE(embedded.loadResource(static_cast<std::uint16_t>(id)), 0);
    EXPECT_EQ(fromResource.width(), embedded.width());
    EXPECT_EQ(fromResource.height(), embedded.height());
    EXPECT_TRUE(std::ranges::equal(fromResource.colourTable(), embedded.colourTable()));
    EXPECT_TRUE(std::ranges::equal(fromResource.pixels(), embedded.pixels()));
  }
}

// The backend is asked for again after each change within one process, so the test also requires
// that the variable is looked at on each call and the first answer is not kept.
TEST(Win32BackendChoice, RealDialogsUnlessHeadlessIsAskedFor) {
  const char* before = std::getenv("ORVEKA_UI");
  // Copied at once, because the pointer from getenv may no longer be valid after _putenv_s.
  const std::string saved = before != nullptr ? before : "";
  _putenv_s("ORVEKA_UI", "headless");
  EXPECT_STREQ(ui::platformBackend().name(), "headless");
  _putenv_s("ORVEKA_UI", "gtk");  // not a Windows backend: the default stays
  EXPECT_STREQ(ui::platformBackend().name(), "win32");
  _putenv_s("ORVEKA_UI", "");
  EXPECT_STREQ(ui::platformBackend().name(), "win32");
  _putenv_s("ORVEKA_UI", saved.c_str());
}

// ---- real dialogs ----

class Win32Dialogs : public ::testing::Test {
 protected:
  // A skip raised in SetUp also keeps the test body from running.
  void SetUp() override {
    if (!displayPresent()) GTEST_SKIP() << "needs the X display of run_under_wine.py";
  }
};

// Whether the dialog has a child of `className` showing `text` (static texts have no id).
bool hasChild(HWND dialog, const wchar_t* className, const std::wstring& text) {
  // Looks at direct children only. The class is compared without regard to case, the text exactly.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (_wcsicmp(classOf(child).c_str(), className) == 0 && textOf(child) == text) return true;
  }
  return false;
}

TEST_F(Win32Dialogs, EachTemplateOpensWithItsControlsAndTextsAndOrvekaCancelEndsIt) {
  for (const ui::DialogTemplate* shown : ui::allDialogTemplates()) {
    SCOPED_TRACE(shown->id);
    ui::Dialog dialog(shown->id);
    // DoModal blocks until the dialog ends, so it runs on a thread of its own while this one
    // inspects the window. The lambda refers to the local dialog, so the run has to finish before
    // the loop body ends.
    ModalRun run([&] { return dialog.DoModal(); });
    HWND window = run.window();
    ASSERT_NE(window, nullptr);
    for (const ui::ControlTemplate& control : shown->controls) {
      SCOPED_TRACE(control.id);
      const std::wstring text = wideFromUtf8(control.text);
      if (control.id == ui::kNoId) {
        EXPECT_TRUE(hasChild(window, ui::win32::controlClassName(control.kind), text));
        continue;
      }
      HWND item = GetDlgItem(window, control.id);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(textOf(item), text);
      EXPECT_EQ(IsWindowEnabled(item) != FALSE, (control.styles & ui::style::kDisabled) == 0);
    }
    EXPECT_EQ(ui::cancelOpenDialog(), 1);
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.result(), ui::kIdCancel);
    EXPECT_FALSE(IsWindow(window));
  }
}

TEST_F(Win32Dialogs, ADialogWithoutAResourceFailsAsDoModalDoes) {
  ui::Dialog dialog(4015);  // no such template or resource
  // Called directly, without ModalRun: with no window to open, DoModal has to return by itself.
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(dialog.isOpen());
}

// A dialog that notes its edit box's text as it ends, as the controllers take it; once the window
// is gone the dialog keeps no copy of what was typed.
class EndingDialog : public ui::Dialog {
 public:
  static constexpr int kNumberBox = 4006;
  using ui::Dialog::Dialog;
  std::string boxAtEnd;

 protected:
  void OnOK() override {
    boxAtEnd = itemText(kNumberBox);
    ui::Dialog::OnOK();
  }
  void OnCancel() override {
    boxAtEnd = itemText(kNumberBox);
    ui::Dialog::OnCancel();
  }
};

TEST_F(Win32Dialogs, OperatorInputReachesTheDialogAndEndsItAsTheDialogDecides) {
  constexpr int kNumberBox = EndingDialog::kNumberBox;
  struct Case {
    const char* name;
    int templateId;
    std::function<void(HWND)> operate;
    std::intptr_t result;
    const char* boxText;  // what the dialog holds for the edit box as it ends
  } cases[] = {
      {"typed text, then the confirm button", 4009,
       [](HWND w) {
         SetWindowTextW(GetDlgItem(w, kNumberBox), L"12345");
         SendMessageW(GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
       },
       ui::kIdOk, "12345"},
      {"characters keyed into the box, then Enter", 4009,
       [](HWND w) {
         HWND box = GetDlgItem(w, kNumberBox);
         PostMessageW(box, WM_CHAR, L'7', 0);
         PostMessageW(box, WM_CHAR, L'8', 0);
         waitUntil([box] { return textOf(box) == L"78"; });
         PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
       },
       ui::kIdOk, "78"},
      {"Esc on the focused control", 4011, [](HWND w) { wintest::pressEsc(w); }, ui::kIdCancel, ""},
      {"the close box", 4009, [](HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); }, ui::kIdCancel, ""},
      {"the cancel button", 4013,
       [](HWND w) { SendMessageW(GetDlgItem(w, IDCANCEL), BM_CLICK, 0, 0); }, ui::kIdCancel, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndingDialog dialog(c.templateId);
    ModalRun run([&] { return dialog.DoModal(); });
    HWND window = run.window();
    ASSERT_NE(window, nullptr);
    c.operate(window);
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.result(), c.result);
    if (c.templateId == 4009) {
      EXPECT_EQ(dialog.boxAtEnd, c.boxText);
    }
    EXPECT_EQ(dialog.itemText(kNumberBox), "");
  }
}

TEST_F(Win32Dialogs, ABoxThatTakesNoTypingShowsTheDialogsTextAgain) {
  constexpr int kPinField = 4002;  // read-only: only the pad's field shows there
  ui::Dialog dialog(4010);
  ModalRun run([&] { return dialog.DoModal(); });
  HWND window = run.window();
  ASSERT_NE(window, nullptr);
  dialog.setItemText(kPinField, "***");
  HWND field = GetDlgItem(window, kPinField);
  ASSERT_TRUE(waitUntil([field] { return textOf(field) == L"***"; }));
  // Read-only blocks typing but not WM_SETTEXT, so this does change the box. The call returns only
  // after the message is handled, so the wait below cannot succeed on the text from before it.
  SetWindowTextW(field, L"1234");
  EXPECT_TRUE(waitUntil([field] { return textOf(field) == L"***"; }));
  EXPECT_EQ(dialog.itemText(kPinField), "***");
  ui::cancelOpenDialog();
  ASSERT_TRUE(run.finished());
}

TEST_F(Win32Dialogs, ControlChangesFromAnotherThreadShowUp) {
  constexpr int kCardBox = 4005;
  ui::Dialog dialog(4012);
  ModalRun run([&] { return dialog.DoModal(); });
  HWND window = run.window();
  ASSERT_NE(window, nullptr);
  std::thread reader([&] {
    dialog.setItemText(kCardBox, "카드 읽음");  // "card read"
    dialog.enableItem(ui::kIdCancel, false);
  });
  // The join only proves that both calls returned, not that the window shows their effect, hence
  // the waits below.
  reader.join();
  HWND box = GetDlgItem(window, kCardBox);
  HWND cancel = GetDlgItem(window, IDCANCEL);
  // The same text as set above, in UTF-16 escapes, so the expected value does not depend on how
  // the source file's encoding is read.
  EXPECT_TRUE(waitUntil([box] { return textOf(box) == L"\uCE74\uB4DC \uC77D\uC74C"; }));
  EXPECT_TRUE(waitUntil([cancel] { return IsWindowEnabled(cancel) == FALSE; }));
  // A disabled cancel button takes no click; the dialog stays open.
  SendMessageW(cancel, BM_CLICK, 0, 0);
  // A dialog that did take the click might need a moment to close; checking at once could pass too
  // early.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(IsWindow(window));
  dialog.enableItem(ui::kIdCancel, true);
  ASSERT_TRUE(waitUntil([cancel] { return IsWindowEnabled(cancel) != FALSE; }));
  SendMessageW(cancel, BM_CLICK, 0, 0);
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.result(), ui::kIdCancel);
}

// ---- the signature window's look ----

// A signature window whose drawing area shows a picture the test sets: ink in one quadrant of
// the 128 x 64 canvas.
class PictureDialog : public ui::Dialog {
 public:
  static constexpr int kArea = 4008;
  PictureDialog() : ui::Dialog(4007) {}
  // The new value is stored before the change is announced, so a repaint triggered by the
  // announcement finds it.
  void inkQuadrant(int quadrant) {
    quadrant_ = quadrant;
    pictureChanged(kArea);
  }

 protected:
  // Builds one bit per pixel, 16 bytes a row, leftmost pixel in the highest bit, 1 for ink.
  // Quadrants count 0 and 1 along the top, 2 and 3 along the bottom. For quadrant 3, pixel (70,
  // 40) sets byte 40 * 16 + 8 = 648 with 0x80 >> 6 = 0x02.
  bool itemPicture(int controlId, int* width, int* height,
                   std::vector<std::uint8_t>* rows) const override {
    if (controlId != kArea) return false;
    *width = 128;
    *height = 64;
    rows->assign(16 * 64, 0);
    // Read once, so a change from another thread midway cannot mix two quadrants in one picture.
    const int q = quadrant_.load();
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) {
        const int at = (y >= 32 ? 2 : 0) + (x >= 64 ? 1 : 0);
        if (at == q) (*rows)[static_cast<std::size_t>(y * 16 + x / 8)] |= 0x80 >> (x % 8);
      }
    }
    return true;
  }

 private:
  // Atomic because the test's pen thread writes it while the dialog's thread may be reading it to
  // paint.
  std::atomic<int> quadrant_{0};
};

// The ink quadrant a capture of the drawing area shows, from the centre of each quadrant; -1
// when it is not exactly one.
int inkedQuadrant(const Capture& area) {
  int inked = -1;
  for (int q = 0; q < 4; ++q) {
    // Samples at one and three quarters of each side, numbered as in itemPicture. In a 400 x 200
    // area, q = 3 looks at (300, 150).
    const int x = area.width() * (q % 2 == 0 ? 1 : 3) / 4;
    const int y = area.height() * (q < 2 ? 1 : 3) / 4;
    const std::uint32_t colour = area.at(x, y);
    if (colour == 0x000000) {
      if (inked != -1) return -1;
      inked = q;
    } else if (colour != 0xFFFFFF) {
      // Anything but pure black or white means the area does not show the plain picture, so it
      // counts as no match.
      return -1;
    }
  }
  return inked;
}

// A pixel where two faces differ, so a capture tells which one a button shows.
bool differingPixel(const DibImage& a, const DibImage& b, int* x, int* y) {
  // The out parameters are the loop variables themselves, so on true they hold the pixel found. A
  // two-pixel border is left out, and the bounds come from a alone, so b must be at least as
  // large.
  for (*y = 2; *y < a.height() - 2; ++*y) {
    for (*x = 2; *x < a.width() - 2; ++*x) {
      if (a.colourAt(*x, *y) != b.colourAt(*x, *y)) return true;
    }
  }
  return false;
}

TEST_F(Win32Dialogs, SignatureWindowShowsTheLiveCanvasScaledIntoItsArea) {
  PictureDialog dialog;
  ModalRun run([&] { return dialog.DoModal(); });
  HWND window = run.window();
  ASSERT_NE(window, nullptr);
  HWND area = GetDlgItem(window, PictureDialog::kArea);
  // The quadrant starts at 0, so this checks the picture the window opens with; the later wait for
  // 3 then proves a live update.
  EXPECT_EQ(inkedQuadrant(Capture(area)), 0);
  std::thread pen([&] { dialog.inkQuadrant(3); });
  pen.join();
  EXPECT_TRUE(waitUntil([area] { return inkedQuadrant(Capture(area)) == 3; }));
  ui::cancelOpenDialog();
  ASSERT_TRUE(run.finished());
}

TEST_F(Win32Dialogs, SignatureWindowTilesItsBackgroundAndButtonsShowTheirFacesByState) {
  DibImage background;
  DibImage confirm;
  DibImage confirmDisabled;
  DibImage cancel;
  ASSERT_NE(background.loadResource(4001), 0);
  ASSERT_NE(confirm.loadResource(4004), 0);
  ASSERT_NE(confirmDisabled.loadResource(4006), 0);
  ASSERT_NE(cancel.loadResource(4002), 0);
  int fx = 0;
  int fy = 0;
  // Without a pixel that tells the two faces apart, the state checks below would prove nothing.
  ASSERT_TRUE(differingPixel(confirm, confirmDisabled, &fx, &fy));

  ui::Dialog dialog(4007);
  ModalRun run([&] { return dialog.DoModal(); });
  HWND window = run.window();
  ASSERT_NE(window, nullptr);

  const Capture whole(window);
  // The strip above the drawing area shows the picture from the top-left corner, repeated
  // where the window is wider than the picture.
  for (int x : {3, 40, background.width() + 3}) {
    if (x >= whole.width()) continue;
    SCOPED_TRACE(x);
    // Past the first tile the column wraps round: with a picture 100 wide, x = 103 must show
    // column 3.
    EXPECT_EQ(whole.at(x, 3), background.colourAt(x % background.width(), 3));
  }

  HWND ok = GetDlgItem(window, IDOK);
  HWND no = GetDlgItem(window, IDCANCEL);
  RECT size{};
  GetClientRect(ok, &size);
  EXPECT_EQ(size.right, confirm.width());  // each button takes its face's size
  EXPECT_EQ(size.bottom, confirm.height());
  EXPECT_EQ(Capture(ok).at(fx, fy), confirm.colourAt(fx, fy));
  dialog.enableItem(ui::kIdOk, false);
  dialog.enableItem(ui::kIdCancel, false);
  EXPECT_TRUE(
      waitUntil([&] { return Capture(ok).at(fx, fy) == confirmDisabled.colourAt(fx, fy); }));
  // The cancel button has no face of its own for the disabled state.
  ASSERT_TRUE(waitUntil([no] { return IsWindowEnabled(no) == FALSE; }));
  // The wait before this matters: a button not yet disabled shows the same face, and the check
  // would pass without testing the disabled state.
  EXPECT_EQ(Capture(no).at(fx, fy), cancel.colourAt(fx, fy));
  dialog.enableItem(ui::kIdCancel, true);
  ui::cancelOpenDialog();
  ASSERT_TRUE(run.finished());
}

}  // namespace
}  // namespace orveka
