/*
 * Pins the dialog templates to fixed values. The tests fetch a template by its number, pick a
 * control by id and kind through one helper, and compare geometry, styles, bitmap numbers and text
 * exactly. No window is opened here, so the template data and its lookup are checked apart from
 * any backend.
 */
#include "ui/dialog_template.h"

#include <gtest/gtest.h>

#include <string>

#include "support/operator_cp949.h"
#include "ui/window_messages.h"

namespace orveka::ui {
namespace {

// Id and kind must both match and the first hit in template order wins, so kNoId with StaticText
// gives the first static text without an id. The pointer leads into t.controls; nullptr means no
// match.
const ControlTemplate* control(const DialogTemplate& t, int id, ControlKind kind) {
  for (const ControlTemplate& c : t.controls) {
    if (c.id == id && c.kind == kind) return &c;
  }
  return nullptr;
}

TEST(DialogTemplates, EveryWindowOfTheLibraryIsDescribed) {
  for (const int id : {4007, 4009, 4010, 4011, 4012, 4013, 4014}) {
    const DialogTemplate* found = findDialogTemplate(id);
    ASSERT_NE(found, nullptr) << id;
    EXPECT_STREQ(found->fontName, "System");
    EXPECT_EQ(found->fontSize, 10);
    EXPECT_NE(control(*found, kIdCancel, ControlKind::PushButton), nullptr) << id;
  }
  // 4008 is a gap in the window numbers, although 4007 has a control with that id. With seven ids
  // found above, a size of 7 leaves no room for an unlisted template.
  EXPECT_EQ(findDialogTemplate(4008), nullptr);
  EXPECT_EQ(allDialogTemplates().size(), 7u);
}

TEST(DialogTemplates, LayoutAndStylesOfTheKeypadWindows) {
  struct Case {
    int dialog;
    std::int16_t width, height;
    int id;
    ControlKind kind;
    std::int16_t x, y, w, h;
    std::uint32_t styles;
    const char* text;
  };
  using K = ControlKind;
  const Case cases[] = {
      {4009, 171, 82, 4006, K::EditBox, 7, 25, 157, 13,
       style::kBorder | style::kTabStop | style::kAutoHScroll, ""},
      {4009, 171, 82, kIdOk, K::PushButton, 7, 40, 75, 35, style::kDefaultButton | style::kTabStop,
       "확 인 (ENT)"},
      {4009, 171, 82, kNoId, K::StaticText, 9, 9, 79, 10, 0, "현금영수증 고객 정보"},
      {4010, 164, 59, 4002, K::EditBox, 10, 25, 10, 13,
       style::kReadOnly | style::kPassword | style::kTabStop, ""},
      {4010, 164, 59, kIdCancel, K::PushButton, 5, 20, 153, 30, style::kTabStop, "취 소 (ESC)"},
      {4011, 164, 79, 4002, K::EditBox, 5, 20, 150, 13,
       style::kPassword | style::kBorder | style::kTabStop | style::kAutoHScroll, ""},
      {4011, 164, 79, kIdCancel, K::PushButton, 85, 40, 73, 35, style::kTabStop, "취 소 (ESC)"},
      {4013, 187, 49, 4005, K::EditBox, 15, 20, 10, 10, style::kDisabled | style::kTabStop, ""},
      {4014, 95, 51, kNoId, K::StaticText, 5, 5, 84, 10, 0, "계좌번호를 선택하세요"},
      {4007, 193, 170, 4008, K::Frame, 0, 17, 193, 117, style::kWhiteSunken, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dialog << " control " << c.id);
    const DialogTemplate& t = *findDialogTemplate(c.dialog);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.height, c.height);
    const ControlTemplate* found = control(t, c.id, c.kind);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->x, c.x);
    EXPECT_EQ(found->y, c.y);
    EXPECT_EQ(found->width, c.w);
    EXPECT_EQ(found->height, c.h);
    // The whole mask is compared, so an extra style fails just as a missing one does.
    EXPECT_EQ(found->styles, c.styles);
    EXPECT_STREQ(found->text, c.text);
  }
}

TEST(DialogTemplates, SignatureButtonsCarryTheirBitmapFaces) {
  const DialogTemplate& t = *findDialogTemplate(4007);
  EXPECT_EQ(t.backgroundBitmap, 4001);
  // Bitmap numbers and control ids overlap but are unrelated: 4006 is a bitmap here and an edit
  // box in window 4009.
  const auto faces = [&](int id) { return control(t, id, ControlKind::PushButton)->faces; };
  EXPECT_EQ(faces(kIdOk).disabled, 4006);
  EXPECT_EQ(faces(kIdOk).pressed, 4005);
  EXPECT_EQ(faces(kIdCancel).normal, 4002);
  EXPECT_EQ(faces(4001).pressed, 4008);
  EXPECT_STREQ(control(t, 4001, ControlKind::PushButton)->text, "재시도");
}

// Every window text must have a code page 949 form: that is what a Korean Win32 system shows.
TEST(DialogTemplates, EveryTextHasACodePage949Form) {
  for (const DialogTemplate* t : allDialogTemplates()) {
    for (const ControlTemplate& c : t->controls) {
      EXPECT_NO_THROW(test::toCp949(c.text)) << t->id << " " << c.text;
    }
  }
  // Four Hangul syllables at two bytes each make 8; UTF-8 would take 12, so the size also shows
  // that a conversion took place.
  EXPECT_EQ(test::toCp949("비밀번호").size(), 8u);
}

}  // namespace
}  // namespace orveka::ui
