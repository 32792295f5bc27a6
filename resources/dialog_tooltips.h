// The tooltips of the main dialog's option groups and colour-count box: what
// each option does and when to use it. Japanese, like the dialog's other
// texts; shown through pixolo::i18n::Translate, which gives the user's
// language.
//
// Each group's tooltip belongs on its group box and on every button of the
// group; the colour making methods A to D each have one of their own.
#pragma once

#include "i18n/marker.h"

namespace pixolo::resources {

// インターレース
// TRANSLATORS: ON and OFF are the group's two buttons; name them as your
// catalogue does.
inline constexpr char kInterlaceTooltip[] = N_(
    "ON: 縦424ラインまでの画像を、偶数ラインの.S60と奇数ラインの.S61の2ページにしてインターレース表示します。\n"
    "OFF: 縦212ラインまでの画像を1ページ(.S60)にします。高さ212ライン以下の画像はOFFで。");

// 白を強制
inline constexpr char kForceWhiteTooltip[] = N_(
    "パレットに白が選ばれなかったとき、白を1色入れて残りの色を選び直します。\n"
    "白い文字や余白、ハイライトを真っ白にしたいときに使います。");

// 中間色
inline constexpr char kIntermediateColoursTooltip[] = N_(
    "横に並ぶ2ドットの組で、1ドット目の色の誤差の一部を2ドット目に送り、パレットにない中間の色を見せます。\n"
    "平らな所ほど多く送るので、グラデーションや写真に向きます。");

// タイル
inline constexpr char kTilesTooltip[] = N_(
    "平らな部分を、パレットの2色で作る決まったディザ模様で埋めます。\n"
    "空や壁など広い面のざらつきを抑え、整った模様にしたいときに使います。");

// 色0番を黒
inline constexpr char kColourZeroBlackTooltip[] = N_(
    "パレットの0番を黒に固定し、残りの番号の色だけを選びます。\n"
    "黒い背景や縁取りのある絵、0番を黒のまま使いたいときに。");

// 使用色数
inline constexpr char kColourCountTooltip[] = N_(
    "パレットの色数です。一覧から2〜4を選ぶか、2〜16を入力します。\n"
    "4色まではGRAPHIC 5 (SCREEN 6)の.S60/.S61を、5〜16色ではGRAPHIC 6 (SCREEN 7)の.S70/.S71を読み込んでください。");

// 色作成: the group, then each method.
inline constexpr char kColourMakingTooltip[] = N_(
    "パレットの色の選び方です。A: 多く使われている色を優先、B: 少ない色も多い色とほぼ同じに扱う、C: AとBの中間、D: 少数の離れた色より大多数の色に合わせる。\n"
    "まずAで試し、小さくても目立つ色が消えるときはBかCを使います。");
inline constexpr char kMethodATooltip[] = N_(
    "A: 色を画像の中の面積どおりに重み付けします。色の差は各成分の差の4乗で測るので、大きく外れる色を強く避けます。一般的な絵に。");
inline constexpr char kMethodBTooltip[] = N_(
    "B: 色を面積の対数で重み付けします。少ししか使われていない色も多い色とほぼ同じに扱うので、小さくても目立つ部分の色が残ります。");
inline constexpr char kMethodCTooltip[] = N_(
    "C: 色を面積の平方根で重み付けします。AとBの中間で、多い色を優先しつつ少ない色も拾います。");
inline constexpr char kMethodDTooltip[] = N_(
    "D: Aと同じく面積どおりに重み付けしますが、色の差を各成分の差の合計で測るので、少数の離れた色より大多数の色に合わせます。");
inline constexpr char kMethodETooltip[] = N_(
    "E: 写真向け。色を見た目に近い色空間でまとめ、誤差を周りのドットに拡散して階調を出します。選ぶと中間色も使用になります(不使用に戻せます)。タイルは使いません。");

// BMP出力
inline constexpr char kCheckBitmapTooltip[] = N_(
    "変換結果をフルカラーのBMP (TEST_名前.bmp)としても書き出します。\n"
    "MSXに移す前に、パソコンで仕上がりを確かめたいときに。");

// サイズ調整
// TRANSLATORS: しない, 収める and 埋める are the group's three buttons; name
// them as your catalogue does.
inline constexpr char kResizeTooltip[] = N_(
    "しない: BMPをそのまま変換します(横512・縦212/424ドットまで)。収める: 画像全体が画面に入るよう拡大縮小します。\n"
    "埋める: 画面全体を覆うよう拡大縮小し、はみ出た所を切り取ります。どちらもMSXのドットの形に合わせます。");

// Where each tooltip goes, by control id (resources/dialog_template.h).
struct ControlTooltip {
  int id;
  const char* text;
};

// Each option group's tooltip, by the id of its first button: it goes on the
// group box and on every button of the group that has none of its own.
inline constexpr ControlTooltip kGroupTooltips[] = {
    {kInterlaceOn, kInterlaceTooltip},
    {kForceWhiteNo, kForceWhiteTooltip},
    {kIntermediateOff, kIntermediateColoursTooltip},
    {kTilesOff, kTilesTooltip},
    {kColourZeroBlackYes, kColourZeroBlackTooltip},
    {kMethodA, kColourMakingTooltip},
    {kCheckBitmapNo, kCheckBitmapTooltip},
    {kResizeNone, kResizeTooltip},
};

// The tooltips of single controls: the colour-count box (and its caption)
// and the colour making methods A to E.
inline constexpr ControlTooltip kControlTooltips[] = {
    {kColourCountBox, kColourCountTooltip},
    {kMethodA, kMethodATooltip},
    {kMethodB, kMethodBTooltip},
    {kMethodC, kMethodCTooltip},
    {kMethodD, kMethodDTooltip},
    {kMethodE, kMethodETooltip},
};

}  // namespace pixolo::resources
