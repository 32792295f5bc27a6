// The main dialog's template: its caption, size, font and controls,
// in template order (which is also the tab and drawing order). Positions and
// sizes are in dialog units; the dialog turns them into pixels from its
// font's metrics.
//
// The texts are the program's own Japanese, marked for the message
// catalogues; the dialog shows them in the user's language. The caption
// "Pixolo" and the method names A to D are the same in every language.
#pragma once

#include "i18n/marker.h"

namespace pixolo::resources {

// The controls' ids. Each radio button's id names its group and its answer.
enum ControlId : int {
  kFileList = 1000,
  kPreviewFrame = 1001,
  kConvertButton = 1002,
  kExitButton = 1003,
  kInterlaceOn = 1004,
  kInterlaceOff = 1005,
  kForceWhiteNo = 1006,
  kForceWhiteYes = 1007,
  kIntermediateOff = 1008,
  kIntermediateOn = 1009,
  kTilesOff = 1010,
  kTilesOn = 1011,
  kColourZeroBlackYes = 1012,
  kColourZeroBlackNo = 1013,
  kColourCountBox = 1014,
  kMethodA = 1015,
  kMethodB = 1016,
  kMethodC = 1017,
  kMethodD = 1018,
  kCheckBitmapNo = 1019,
  kCheckBitmapYes = 1020,
  kResizeNone = 1021,
  kResizeFit = 1022,
  kResizeFill = 1023,
  kMethodE = 1024,
};

// Controls without an id of their own (texts and group boxes).
inline constexpr int kNoId = -1;

inline constexpr char kDialogCaption[] = "Pixolo";
inline constexpr int kDialogWidth = 351;
inline constexpr int kDialogHeight = 516;
inline constexpr char kDialogFontFace[] = "MS UI Gothic";
inline constexpr int kDialogFontPoints = 9;

enum class ControlKind { ListBox, Text, Frame, PushButton, GroupBox, RadioButton, ComboBox };

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, width, height;
  // The first radio button of a group, or a text or group box that starts one.
  bool startsGroup;
  // The context the text is translated in, for a word that another language
  // says differently here (the text is then marked NC_(context, text));
  // nullptr for the others.
  const char* context = nullptr;
};

// clang-format off
inline constexpr ControlTemplate kDialogControls[] = {
  // TRANSLATORS: the dialog's labels and buttons sit in narrow boxes; keep
  // them short. The dialog grows to give a longer text its room.
  {kFileList,  ControlKind::ListBox,     "",                        20,  20, 310,  40, false},
  {kNoId, ControlKind::Text,        N_("ここにファイルをDROP"), 20,  10, 100,   8, true},
  {kPreviewFrame,  ControlKind::Frame,       "",                        20,  70, 310, 298, false},
  {kConvertButton,  ControlKind::PushButton,  N_("変換"),                20, 440,  50,  40, false},
  {kExitButton,  ControlKind::PushButton,  N_("終了"),               280, 440,  50,  40, false},
  {kNoId, ControlKind::GroupBox,    N_("インターレース"),      90, 390,  48,  40, true},
  // TRANSLATORS: the two buttons of the interlace group; the interlace
  // tooltip names them.
  {kInterlaceOn,  ControlKind::RadioButton, N_("ON"),                 100, 400,  30,  10, true},
  {kInterlaceOff,  ControlKind::RadioButton, N_("OFF"),                100, 415,  30,  10, false},
  {kNoId, ControlKind::GroupBox,    N_("白を強制"),           150, 390,  48,  40, true},
  // TRANSLATORS: "no", the answer to a group's title (force white, colour 0
  // black, bitmap output).
  {kForceWhiteNo,  ControlKind::RadioButton, N_("しない"),             160, 400,  30,  10, true},
  // TRANSLATORS: "yes", the answer to a group's title.
  {kForceWhiteYes,  ControlKind::RadioButton, N_("する"),               160, 415,  30,  10, false},
  {kNoId, ControlKind::GroupBox,    N_("中間色"),             210, 390,  48,  40, true},
  // TRANSLATORS: "not used", "off" (intermediate colours, tiles).
  {kIntermediateOff,  ControlKind::RadioButton, N_("不使用"),             220, 400,  30,  10, true},
  // TRANSLATORS: "used", "on" (intermediate colours, tiles).
  {kIntermediateOn,  ControlKind::RadioButton, N_("使用"),               220, 415,  30,  10, false},
  {kNoId, ControlKind::GroupBox,    N_("タイル"),              90, 440,  48,  40, true},
  {kTilesOff,  ControlKind::RadioButton, N_("不使用"),             100, 450,  30,  10, true},
  {kTilesOn,  ControlKind::RadioButton, N_("使用"),               100, 465,  30,  10, false},
  {kNoId, ControlKind::GroupBox,    N_("色0番を黒"),          150, 440,  48,  40, true},
  {kColourZeroBlackYes,  ControlKind::RadioButton, N_("する"),               160, 450,  30,  10, true},
  {kColourZeroBlackNo,  ControlKind::RadioButton, N_("しない"),             160, 465,  30,  10, false},
  {kColourCountBox,  ControlKind::ComboBox,    "",                       210, 450,  48,  51, false},
  // TRANSLATORS: the caption of the colour-count box: the number of colours.
  {kNoId, ControlKind::Text,        N_("使用色数"),           210, 440,  50,   8, true},
  // TRANSLATORS: "colour making": how the palette is chosen (methods A to E).
  {kNoId, ControlKind::GroupBox,    N_("色作成"),             266, 390,  72,  40, true},
  {kMethodA,  ControlKind::RadioButton, "A",                      272, 400,  20,  10, true},
  {kMethodB,  ControlKind::RadioButton, "B",                      294, 400,  20,  10, false},
  {kMethodC,  ControlKind::RadioButton, "C",                      316, 400,  20,  10, false},
  {kMethodD,  ControlKind::RadioButton, "D",                      272, 415,  20,  10, false},
  {kMethodE,  ControlKind::RadioButton, "E",                      294, 415,  20,  10, false},
  // TRANSLATORS: whether a check bitmap of the result is written as well.
  {kNoId, ControlKind::GroupBox,    N_("BMP出力"),             20, 390,  50,  40, true},
  {kCheckBitmapNo,  ControlKind::RadioButton, N_("しない"),              30, 400,  30,  10, true},
  {kCheckBitmapYes,  ControlKind::RadioButton, N_("する"),                30, 415,  30,  10, false},
  // Picture import: a row of its own below the others.
  // TRANSLATORS: the resize mode (none, fit, fill), the title of its group.
  {kNoId, ControlKind::GroupBox,    N_("サイズ調整"),          20, 486, 150,  24, true},
  // TRANSLATORS: no resizing: the picture is converted as it is. The resize
  // tooltip names the three buttons.
  {kResizeNone,  ControlKind::RadioButton, NC_("resize", "しない"),   30, 496,  40,  10, true, "resize"},
  // TRANSLATORS: resize by fitting the whole picture into the screen.
  {kResizeFit,  ControlKind::RadioButton, N_("収める"),              75, 496,  40,  10, false},
  // TRANSLATORS: resize by covering the whole screen, cropping the rest.
  {kResizeFill,  ControlKind::RadioButton, N_("埋める"),             120, 496,  40,  10, false},
};
// clang-format on

// The combo box's initial list, put in before the dialog selects item 2 ("4").
// Every count the conversion takes, 2 to 16.
inline constexpr const char* kColourCountItems[] = {"2", "3", "4",  "5",  "6",  "7",  "8", "9",
                                                    "10", "11", "12", "13", "14", "15", "16"};

}  // namespace pixolo::resources
