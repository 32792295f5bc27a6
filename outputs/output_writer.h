// The files made from a finished conversion. Each kind of output is one
// constant OutputWriter (kPageImageWriter, kGraphic6PageImageWriter,
// kCheckBitmapWriter), made from the two functions of its source file that
// name its files and stage them. Writers read the converter's results
// through its const accessors and never change it, so the same conversion
// written twice gives the same files.
#pragma once

#include <string>
#include <vector>

#include "engine/image_converter.h"
#include "files/staged_files.h"

namespace pixolo {

class OutputWriter {
 public:
  using PathsFunction = std::vector<std::string> (*)(const std::string& base,
                                                     const ConversionSettings& settings);
  using StageFunction = WriteResult (*)(const ImageConverter& converter, const std::string& base,
                                        StagedFiles& staged);

  constexpr OutputWriter(PathsFunction paths, StageFunction stage) : paths_(paths), stage_(stage) {}

  // The files written for `base` (a source path without its extension) at
  // `settings`, in the order they are staged; none when this kind has
  // nothing to write at these settings.
  std::vector<std::string> Paths(const std::string& base, const ConversionSettings& settings) const {
    return paths_(base, settings);
  }

  // Stages the files of Paths(base, the conversion's settings) into `staged`,
  // in that order, from the result of the conversion `converter` just made.
  // Stops at the first file that cannot be staged and returns its failure;
  // the files before it stay staged.
  WriteResult Stage(const ImageConverter& converter, const std::string& base,
                    StagedFiles& staged) const {
    return stage_(converter, base, staged);
  }

 private:
  PathsFunction paths_;
  StageFunction stage_;
};

}  // namespace pixolo
