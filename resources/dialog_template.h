// Dialog template 102: the main dialog's caption, size, font and controls,
// in template order (which is also the tab and drawing order). Positions and
// sizes are in dialog units; the dialog turns them into pixels from its
// font's metrics.
#pragma once

namespace pixolo::resources {

inline constexpr int kMainDialogTemplate = 102;
inline constexpr int kAppIcon = 128;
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
};

// clang-format off
inline constexpr ControlTemplate kDialogControls[] = {
  {1000,  ControlKind::ListBox,     "",                     20,  20, 310,  40, false},
  {kNoId, ControlKind::Text,        "ここにファイルをDROP",  20,  10, 100,   8, true},
  {1001,  ControlKind::Frame,       "",                     20,  70, 310, 298, false},
  {1002,  ControlKind::PushButton,  "変換",                 20, 440,  50,  40, false},
  {1003,  ControlKind::PushButton,  "終了",                280, 440,  50,  40, false},
  {kNoId, ControlKind::GroupBox,    "インターレース",        90, 390,  48,  40, true},
  {1004,  ControlKind::RadioButton, "ON",                  100, 400,  30,  10, true},
  {1005,  ControlKind::RadioButton, "OFF",                 100, 415,  30,  10, false},
  {kNoId, ControlKind::GroupBox,    "白を強制",             150, 390,  48,  40, true},
  {1006,  ControlKind::RadioButton, "しない",               160, 400,  30,  10, true},
  {1007,  ControlKind::RadioButton, "する",                 160, 415,  30,  10, false},
  {kNoId, ControlKind::GroupBox,    "中間色",               210, 390,  48,  40, true},
  {1008,  ControlKind::RadioButton, "不使用",               220, 400,  30,  10, true},
  {1009,  ControlKind::RadioButton, "使用",                 220, 415,  30,  10, false},
  {kNoId, ControlKind::GroupBox,    "タイル",                90, 440,  48,  40, true},
  {1010,  ControlKind::RadioButton, "不使用",               100, 450,  30,  10, true},
  {1011,  ControlKind::RadioButton, "使用",                 100, 465,  30,  10, false},
  {kNoId, ControlKind::GroupBox,    "色0番を黒",            150, 440,  48,  40, true},
  {1012,  ControlKind::RadioButton, "する",                 160, 450,  30,  10, true},
  {1013,  ControlKind::RadioButton, "しない",               160, 465,  30,  10, false},
  {1014,  ControlKind::ComboBox,    "",                    210, 450,  48,  51, false},
  {kNoId, ControlKind::Text,        "使用色数",             210, 440,  50,   8, true},
  {kNoId, ControlKind::GroupBox,    "色作成",               270, 390,  60,  40, true},
  {1015,  ControlKind::RadioButton, "A",                   280, 400,  20,  10, true},
  {1016,  ControlKind::RadioButton, "B",                   305, 400,  20,  10, false},
  {1017,  ControlKind::RadioButton, "C",                   280, 415,  20,  10, false},
  {1018,  ControlKind::RadioButton, "D",                   305, 415,  20,  10, false},
  {kNoId, ControlKind::GroupBox,    "BMP出力",               20, 390,  50,  40, true},
  {1019,  ControlKind::RadioButton, "しない",                30, 400,  30,  10, true},
  {1020,  ControlKind::RadioButton, "する",                  30, 415,  30,  10, false},
  // Picture import: a row of its own below the others.
  {kNoId, ControlKind::GroupBox,    "サイズ調整",            20, 486, 150,  24, true},
  {1021,  ControlKind::RadioButton, "しない",                30, 496,  40,  10, true},
  {1022,  ControlKind::RadioButton, "収める",                75, 496,  40,  10, false},
  {1023,  ControlKind::RadioButton, "埋める",               120, 496,  40,  10, false},
};
// clang-format on

// The combo box's initial list, put in before the dialog selects item 2 ("4").
inline constexpr const char* kColourCountItems[] = {"2", "3", "4"};

}  // namespace pixolo::resources
