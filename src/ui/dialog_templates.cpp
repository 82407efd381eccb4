// The library's dialog templates as data: one description that every window backend builds from
// (the Win32 dialog resources too, written from it at build time by cmake/dialog_script).
#include "ui/dialog_template.h"
#include "ui/window_messages.h"

namespace orveka::ui {
namespace {

using K = ControlKind;
namespace s = style;
namespace w = windowStyle;

constexpr const char* kFont = "System";
constexpr int kFontSize = 10;

// The key names in these labels match Dialog::PreTranslateMessage, where Enter presses the default
// button and Esc presses kIdCancel. Changing a key there means changing the label here.
constexpr const char* kConfirmText = "확 인 (ENT)";
constexpr const char* kCancelText = "취 소 (ESC)";
constexpr const char* kPasswordTitle = "비밀번호";

// The signature window: the white drawing area and three bitmap buttons in a row below it.
constexpr ControlTemplate kSignature[] = {
    {K::Frame, 4008, 0, 17, 193, 117, s::kWhiteSunken, ""},
    {K::PushButton,
     kIdOk,
     2,
     137,
     60,
     30,
     s::kOwnerDraw | s::kTabStop,
     kConfirmText,
     {4004, 4005, 4004, 4006}},
    {K::PushButton,
     4001,
     66,
     137,
     60,
     30,
     s::kOwnerDraw | s::kTabStop,
     "재시도",
     {4007, 4008, 4007, 4007}},
    {K::PushButton,
     kIdCancel,
     130,
     137,
     60,
     30,
     s::kOwnerDraw | s::kTabStop,
     kCancelText,
     {4002, 4003, 4002, 4002}},
};

// Box 4006 is neither read-only nor disabled, so Dialog::operatorEdits accepts typing into it.
constexpr ControlTemplate kCustomerNumber[] = {
    {K::StaticText, kNoId, 9, 9, 79, 10, 0, "현금영수증 고객 정보"},
    {K::EditBox, 4006, 7, 25, 157, 13, s::kBorder | s::kTabStop | s::kAutoHScroll, ""},
    {K::PushButton, kIdOk, 7, 40, 75, 35, s::kDefaultButton | s::kTabStop, kConfirmText},
    {K::PushButton, kIdCancel, 91, 40, 73, 35, s::kTabStop, kCancelText},
};

// The PIN field box sits inside the cancel button: it only ever shows the pad's field, masked.
constexpr ControlTemplate kPin[] = {
    {K::PushButton, kIdCancel, 5, 20, 153, 30, s::kTabStop, kCancelText},
    {K::EditBox, 4002, 10, 25, 10, 13, s::kReadOnly | s::kPassword | s::kTabStop, ""},
    {K::StaticText, kNoId, 5, 5, 79, 10, 0, kPasswordTitle},
};

// Box 4002 has the same id as the one in kPin but no kReadOnly, so the operator can type here. Ids
// need to be unique only within one template, since a dialog searches just its own controls.
constexpr ControlTemplate kPassword[] = {
    {K::PushButton, kIdOk, 5, 40, 75, 35, s::kDefaultButton | s::kTabStop, kConfirmText},
    {K::PushButton, kIdCancel, 85, 40, 73, 35, s::kTabStop, kCancelText},
    {K::EditBox, 4002, 5, 20, 150, 13, s::kPassword | s::kBorder | s::kTabStop | s::kAutoHScroll,
     ""},
    {K::StaticText, kNoId, 10, 5, 79, 10, 0, kPasswordTitle},
};

// With no default button listed, Enter falls back to kIdOk. No control has that id, so no disabled
// state holds it back and the base key handling calls OnOK.
constexpr ControlTemplate kEmoneyCard[] = {
    {K::StaticText, kNoId, 5, 0, 60, 10, 0, "카드를대주세요"},
    {K::EditBox, 4005, 10, 15, 6, 10, s::kDisabled, ""},
    {K::PushButton, kIdCancel, 5, 40, 60, 30, s::kTabStop, kCancelText},
};

// Both boxes lie inside the cancel button, which spans x 5 to 180 and y 10 to 44; box 4006 covers
// 30 to 40 and 20 to 30. They are disabled, so operatorEdits refuses input, while setItemText
// still changes their text.
constexpr ControlTemplate kRfCard[] = {
    {K::PushButton, kIdCancel, 5, 10, 175, 34, s::kTabStop, kCancelText},
    {K::StaticText, kNoId, 5, 0, 60, 10, 0, "카드를 대주세요"},
    {K::EditBox, 4006, 30, 20, 10, 10, s::kDisabled | s::kTabStop, ""},
    {K::EditBox, 4005, 15, 20, 10, 10, s::kDisabled | s::kTabStop, ""},
};

constexpr ControlTemplate kCashIc[] = {
    {K::StaticText, kNoId, 5, 5, 84, 10, 0, "계좌번호를 선택하세요"},
    {K::EditBox, 4005, 13, 24, 6, 12, s::kDisabled, ""},
    {K::PushButton, kIdCancel, 5, 16, 85, 30, s::kTabStop, kCancelText},
};

// Each row refers to its control array through a span and copies nothing, so the arrays must have
// static storage. The 4001 in the first row is a background bitmap, not the button with that
// control id.
constexpr DialogTemplate kTemplates[] = {
    {4007, 193, 170, w::kPopup | w::kModalFrame, kFont, kFontSize, 4001, kSignature},
    {4009, 171, 82, w::kPopup | w::kVisible | w::kModalFrame, kFont, kFontSize, 0, kCustomerNumber},
    {4010, 164, 59, w::kPopup | w::kModalFrame, kFont, kFontSize, 0, kPin},
    {4011, 164, 79, w::kPopup | w::kModalFrame, kFont, kFontSize, 0, kPassword},
    {4012, 69, 114, w::kModalFrame, kFont, kFontSize, 0, kEmoneyCard},
    {4013, 187, 49, w::kPopup | w::kModalFrame, kFont, kFontSize, 0, kRfCard},
    {4014, 95, 51, w::kModalFrame, kFont, kFontSize, 0, kCashIc},
};

// Lookup and enumeration both go through this list, so a template added to kTemplates also needs
// its pointer here.
constexpr const DialogTemplate* kTemplateList[] = {&kTemplates[0], &kTemplates[1], &kTemplates[2],
                                                   &kTemplates[3], &kTemplates[4], &kTemplates[5],
                                                   &kTemplates[6]};

}  // namespace

const DialogTemplate* findDialogTemplate(int id) {
  for (const DialogTemplate* found : kTemplateList) {
    if (found->id == id) return found;
  }
  // The Dialog constructor turns this null into its empty kNoTemplate.
  return nullptr;
}

std::span<const DialogTemplate* const> allDialogTemplates() {
  return kTemplateList;
}

}  // namespace orveka::ui
