// Texts the program shows that are not yet marked where they are written,
// kept here so that xgettext puts them into po/pixolo.pot (this file is read
// by xgettext only, never compiled). Each group names the code that shows
// the texts. When that code marks a text itself (N_ from i18n/marker.h, or a
// literal argument of Translate), its entry here goes; when nothing is left,
// this file goes.
//
// Texts with blanks to fill are written as format strings for
// pixolo::i18n::Format: "%s" for each blank, in order.
#include "i18n/marker.h"

// The dialog's labels, group titles, radio buttons and buttons
// (resources/dialog_template.h). "Pixolo" and the method names A to D are
// the same in every language.
// TRANSLATORS: the dialog's labels and buttons sit in narrow boxes; keep
// them short.
N_("ここにファイルをDROP")
N_("変換")
N_("終了")
N_("インターレース")
// TRANSLATORS: the two buttons of the interlace group; the interlace
// tooltip names them.
N_("ON")
N_("OFF")
N_("白を強制")
// TRANSLATORS: "no", the answer to a group's title (force white, colour 0
// black, bitmap output, resize); the resize tooltip names it.
N_("しない")
// TRANSLATORS: "yes", the answer to a group's title.
N_("する")
N_("中間色")
// TRANSLATORS: "not used", "off" (intermediate colours, tiles).
N_("不使用")
// TRANSLATORS: "used", "on" (intermediate colours, tiles).
N_("使用")
N_("タイル")
N_("色0番を黒")
N_("使用色数")
N_("色作成")
N_("BMP出力")
// The resize group of the picture import; its first button is the
// "しない" above.
N_("サイズ調整")
// TRANSLATORS: resize by fitting the whole picture into the screen.
N_("収める")
// TRANSLATORS: resize by covering the whole screen, cropping the rest.
N_("埋める")

// pixolo without a display (ui/main.cpp).
N_(
    "pixolo: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "The Pixolo dialog needs an X or Wayland session. Without one, convert from the\n"
    "terminal with pixolo-convert (see pixolo-convert --help).\n")
