// The YJK encoder written plainly: every (J, K) of a group, and each dot's
// best Y by trying all 32. The yardstick of the fast search
// (engine/yjk_encoder.h), which must choose the same group.
#pragma once

#include "engine/yjk_encoder.h"

namespace pixolo::reference {

// As pixolo::SearchYjkGroup.
YjkGroup SearchYjkGroup(const YjkTargets& targets);

// As pixolo::EncodeYjk, with the plain search.
void EncodeYjk(const WorkGrid& workGrid, PictureSize size, bool intermediateColours, YjkPlane& plane);

}  // namespace pixolo::reference
