// The YJK encoder of the MSX2+'s V9958: a picture 256 dots wide, in groups
// of 4 dots that share their chroma (J, K) and each have a luminance Y.
//
// The group's 4 bytes: each byte's bits 7-3 hold its dot's Y (0..31); bits
// 2-0 of bytes 0 and 1 hold K (low 3 bits, then high 3 bits), those of bytes
// 2 and 3 hold J (low, high), both 6-bit two's complement (-32..31). The chip
// shows R = Y + J, G = Y + K, B = floor((5 Y - 2 J - K + 2) / 4), each clipped
// to 0..31, and a 5-bit value v as the 8-bit level floor(v * 255 / 31).
//
// The choice is exact. Every group takes the (J, K, Y1..Y4) of least cost,
// the sum over its 4 dots and R, G, B of (255 * shown - target)^2, where a
// dot's target is 31 times its 8-bit value (so the cost is 255^2 times the
// squared error in 5-bit units). Among choices of equal cost the smallest J
// wins, then the smallest K, then each dot's smallest Y. Targets stay within
// 0..31 * 255, so a cost fits a 32-bit integer.
//
// With intermediate colours the targets also carry the error of the groups
// already encoded. A group's error is the sum over its dots of target -
// 255 * shown, per channel; it goes to the neighbouring groups not yet
// encoded, Floyd-Steinberg-like with groups for dots: 7/16 to the next group
// on the line, 3/16, 5/16 and the rest to the groups below-left, below and
// below-right. Each share is the error times its weight divided by 16,
// truncated toward zero, the last one taking what remains; shares for groups
// outside the picture are dropped. A group's dots split what it received
// evenly (dot d takes received * (d + 1) / 4 - received * d / 4), and a dot's
// target is its 31 * value plus that, clipped to 0..31 * 255. Only the group's
// sum is carried because its dots share their chroma: carried dot by dot,
// the differences of chroma that no group can show would pile up.
//
// The fast search (SearchYjkGroup). For a fixed (J, K) the dots are
// independent: the group's cost F(J, K) is the sum of each dot's least cost
// f_i(J, K) over its 32 Y values. Each of a dot's three terms is at most F,
// so once some choice of cost U is known, any (J, K) with F(J, K) <= U has,
// for every dot i and every least-cost Y of it:
//   255 * clip(Y + J) within sqrt(U) of the red target,
//   255 * clip(Y + K) within sqrt(U) of the green target,
//   255 * clip(floor((5 Y - 2 J - K + 2) / 4)) within sqrt(U) of the blue one.
// Each condition is an interval of the unclipped value Y + J, Y + K or
// 5 Y - 2 J - K + 2 (open-ended where the interval of shown values reaches 0
// or 31, because clipping shows everything beyond as the end value). So:
//  1. Start from the (J, K) nearest the group's mean chroma, the mean of
//     each dot's own J = r - Y, K = g - Y with Y = (4 b + 2 r + g) / 8,
//     with those Y: its cost is the first U.
//  2. With p = Y + J and q = Y + K, 5 Y - 2 J - K + 2 = 8 Y - 2 p - q + 2:
//     the three intervals bound each dot's Y within a few values, and with
//     them J and K. For each J, the red intervals bound each dot's Y; those
//     Y with the green and blue intervals bound K. Only the (J, K) that
//     every dot allows are costed, each dot over only the Y its three intervals allow
//     (all its least-cost Y lie there, so the least cost and the smallest
//     such Y are the true ones), stopping as soon as the sum exceeds U.
//     Before a (J, K) is costed, a bound from the channel differences may
//     rule it out: unclipped, G - R = K - J, B - R = floor((Y - 6 J - K + 2)
//     / 4) and B - G = floor((Y - 2 J - 5 K + 2) / 4), so over the dot's Y
//     each difference lies in an interval (clipping both channels keeps a
//     difference between 0 and its unclipped value), and a dot's cost is at
//     least a third of the sum of the squared distances of its target's
//     differences from those intervals. This is what rules out most (J, K)
//     of a group whose dots differ in colour, where U is large.
//  3. Every better choice lowers U and the intervals shrink with it.
// For a group of like colours U is small and the intervals leave a handful
// of (J, K) of a few Y each, of the 64 x 64 x 32 per dot of the plain search
// (reference::SearchYjkGroup), which gives the same choice: about 1 us a
// group on a photograph. Groups of unrelated colours (noise) leave the whole
// square of (J, K) to the difference bound and take a few hundred us.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/planes.h"

namespace pixolo {

// A 256-dot-wide screen's line holds 64 groups of 4 dots, one byte each.
inline constexpr int32_t kYjkWidth = 256;
inline constexpr int32_t kYjkGroupDots = 4;
inline constexpr int32_t kYjkMaxValue = 31;
// The largest target: 31 * 255, the scale both a shown 5-bit value (times
// 255) and an 8-bit picture value (times 31) are costed at.
inline constexpr int32_t kYjkTargetLimit = kYjkMaxValue * 255;

// One byte per dot: 424 lines of 256 dots.
using YjkPlane = uint8_t[kPlaneHeight][kYjkWidth];

// A group's choice: its chroma and the luminance of each of its dots.
struct YjkGroup {
  int32_t j = 0;  // -32..31
  int32_t k = 0;  // -32..31
  std::array<int32_t, kYjkGroupDots> y{};  // 0..31 each
  friend bool operator==(const YjkGroup&, const YjkGroup&) = default;
};

// Each dot's red, green and blue target, each 0..kYjkTargetLimit.
using YjkTargets = std::array<std::array<int32_t, 3>, kYjkGroupDots>;
// Each dot's shown red, green and blue, 5-bit (0..31) or 8-bit values.
using YjkColours = std::array<std::array<int32_t, 3>, kYjkGroupDots>;

// The 4 bytes of a group, and back.
std::array<uint8_t, kYjkGroupDots> PackYjkGroup(const YjkGroup& group);
YjkGroup UnpackYjkGroup(const uint8_t* bytes);

// The 5-bit red, green and blue the chip shows for one dot.
std::array<int32_t, 3> YjkShown(int32_t y, int32_t j, int32_t k);
// The 8-bit level of a shown 5-bit value.
constexpr int32_t YjkLevel(int32_t value) { return value * 255 / kYjkMaxValue; }
// The 8-bit red, green and blue of the 4 dots of the group in `bytes`.
YjkColours DecodeYjkGroup(const uint8_t* bytes);

// A dot's cost for one choice: the sum over R, G, B of
// (255 * shown - target)^2.
int32_t YjkDotCost(const std::array<int32_t, 3>& target, int32_t y, int32_t j, int32_t k);

// The group of least cost for `targets` (the rule above), by the fast search.
YjkGroup SearchYjkGroup(const YjkTargets& targets);

// The stage. Reads the top-left `size.width` x `size.height` dots of
// `workGrid`, the picture at one work-grid cell per screen dot (width a
// multiple of 4, at most 256; height at most 424), and writes each of its
// lines into the same line of `plane`: the groups of the picture, then zero
// bytes (black dots) to the line's 256th byte. Lines below the picture are
// left alone.
void EncodeYjk(const WorkGrid& workGrid, PictureSize size, bool intermediateColours, YjkPlane& plane);

// The stage with the group search `search`: the driver that both this fast
// form and the plain one (reference::EncodeYjk) run.
void EncodeYjkWith(const WorkGrid& workGrid, PictureSize size, bool intermediateColours,
                   const std::function<YjkGroup(const YjkTargets&)>& search, YjkPlane& plane);

}  // namespace pixolo
