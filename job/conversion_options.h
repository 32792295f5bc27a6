// How a file is converted: the engine's settings and the way its picture is
// brought to the screen.
#pragma once

#include "engine/conversion_settings.h"
#include "import/picture_import.h"

namespace pixolo::job {

struct ConversionOptions {
  ConversionSettings settings;
  // kNone: the source is a bitmap file taken as it is. kFit, kFill: the
  // source is any picture the import reads, fitted to the screen.
  ResizeMode resize = ResizeMode::kNone;

  bool operator==(const ConversionOptions&) const = default;
};

}  // namespace pixolo::job
