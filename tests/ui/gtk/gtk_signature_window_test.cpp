// The signature window through the real GTK module: the tiled background picture, the bitmap
// buttons' faces by state, and the live canvas in the drawing area, read back from the X server.
#include "sign/sign_window.h"
#include "support/pty_pair.h"
#include "ui/backend_gtk/gtk_dialog_units.h"
#include "ui/gtk/gtk_fixture.h"
#include "ui/presentation/dib_image.h"

namespace orveka::test {
namespace {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  std::uint32_t at(int x, int y) const {
    const std::size_t i = static_cast<std::size_t>(y * width + x) * 3;
    return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
  }
};

Capture capture(const GtkHooks& hooks, int controlId) {
  Capture shot;
  shot.rgb.resize(1024 * 768 * 3);
  if (hooks.capture(controlId, &shot.width, &shot.height, shot.rgb.data(),
                    static_cast<int>(shot.rgb.size())) != 1) {
    shot.width = 0;
  }
  return shot;
}

// True when the button shows bitmap `face` pixel for pixel.
bool showsFace(const GtkHooks& hooks, int buttonId, int face) {
  DibImage picture;
  if (picture.loadResource(static_cast<std::uint16_t>(face)) == 0) return false;
  const Capture shot = capture(hooks, buttonId);
  if (shot.width != picture.width() || shot.height != picture.height()) return false;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.at(x, y) != picture.colourAt(x, y)) return false;
    }
  }
  return true;
}

// Mismatches between the drawing area on screen and the canvas: the centre of each canvas
// pixel's scaled cell inside the 1-pixel edge must be black exactly where the canvas has ink.
int canvasMismatches(const Capture& shot, const SignCanvas& canvas) {
  if (shot.width == 0) return SignCanvas::kWidth * SignCanvas::kHeight;
  const int innerWidth = shot.width - 2;
  const int innerHeight = shot.height - 2;
  int mismatches = 0;
  for (int y = 0; y < SignCanvas::kHeight; ++y) {
    for (int x = 0; x < SignCanvas::kWidth; ++x) {
      const int px = 1 + (2 * x + 1) * innerWidth / (2 * SignCanvas::kWidth);
      const int py = 1 + (2 * y + 1) * innerHeight / (2 * SignCanvas::kHeight);
      if ((shot.at(px, py) == 0x000000) != canvas.ink(x, y)) ++mismatches;
    }
  }
  return mismatches;
}

using GtkSignatureWindow = GtkDisplay;

TEST_F(GtkSignatureWindow, ShowsTheTiledBackgroundTheFacesByStateAndTheLiveCanvas) {
  PadLink link;
  SignWindow dialog(link);
  ModalRun modal(dialog);
  ASSERT_TRUE(waitForWindow(SignWindow::kTemplateId, SignWindow::kSignArea));

  // The background from the top-left corner, its second copy cut at the right edge; the strip
  // above the drawing area shows nothing else.
  DibImage background;
  ASSERT_NE(background.loadResource(4001), 0);
  Capture window;
  EXPECT_TRUE(waitUntil([&] {
    window = capture(hooks, 0);
    return window.width > 0 && window.at(0, 0) == background.colourAt(0, 0);
  }));  // drawn once the X server has exposed the window
  ASSERT_GT(window.width, background.width());
  for (const int x : {0, 100, background.width() - 1, background.width(), window.width - 1}) {
    for (const int y : {0, 20, 33}) {
      EXPECT_EQ(window.at(x, y), background.colourAt(x % background.width(), y)) << x << "," << y;
    }
  }

  // Nothing drawn yet: confirm is disabled and shows its disabled face; the others their
  // normal ones.
  EXPECT_TRUE(waitUntil([&] { return showsFace(hooks, ui::kIdOk, 4006); }));
  EXPECT_TRUE(showsFace(hooks, ui::kIdCancel, 4002));
  EXPECT_TRUE(showsFace(hooks, SignWindow::kRetryButton, 4007));
  EXPECT_EQ(hooks.textOf(ui::kIdOk), "확 인 (ENT)");

  // A stroke from this thread, as the pen reader draws: the area shows it as the canvas has it.
  dialog.drawSegment(10, 5, 10, 5);
  for (std::uint8_t i = 1; i < 50; ++i) {
    dialog.drawSegment(static_cast<std::uint8_t>(10 + 2 * i), static_cast<std::uint8_t>(5 + i),
                       static_cast<std::uint8_t>(8 + 2 * i), static_cast<std::uint8_t>(4 + i));
  }
  dialog.drawSegment(120, 10, 60, 60);
  const SignCanvas drawn = dialog.canvasSnapshot();
  int mismatches = -1;
  EXPECT_TRUE(waitUntil([&] {
    mismatches = canvasMismatches(capture(hooks, SignWindow::kSignArea), drawn);
    return mismatches == 0;
  })) << mismatches
      << " canvas pixels differ on screen";
  const Capture area = capture(hooks, SignWindow::kSignArea);
  EXPECT_GE(area.width, ui::gtk::toPixelsX(193));
  EXPECT_EQ(area.at(area.width - 2, 2), 0xFFFFFFu);  // white where nothing is drawn

  // Ink enables confirm, which now shows its normal face.
  EXPECT_TRUE(waitUntil([&] { return showsFace(hooks, ui::kIdOk, 4004); }));

  EXPECT_EQ(hooks.click(ui::kIdCancel), 1);
  EXPECT_EQ(modal.result(), ui::kIdCancel);
  EXPECT_TRUE(waitForNoWindow());
}

}  // namespace
}  // namespace orveka::test
