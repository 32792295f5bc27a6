#include "engine/error_diffusion.h"

#include "engine/reference/error_diffusion.h"

namespace pixolo {

void DiffuseErrors(const ErrorDiffusionInput& input, ErrorDiffusionSpace& space, IndexPlane& indexPlane) {
  reference::DiffuseErrors(input, space, indexPlane);
}

}  // namespace pixolo
