// The plain form of method E's error diffusion (engine/error_diffusion.h):
// each target converted to Oklab and compared with every entry in turn.
#pragma once

#include "engine/error_diffusion.h"

namespace pixolo::reference {

void DiffuseErrors(const ErrorDiffusionInput& input, ErrorDiffusionSpace& space, IndexPlane& indexPlane);

}  // namespace pixolo::reference
