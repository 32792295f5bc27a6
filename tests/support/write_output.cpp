#include "tests/support/write_output.h"

namespace pixolo::test {

WriteResult WriteOutput(const OutputWriter& writer, const ImageConverter& converter,
                        const std::string& base) {
  StagedFiles staged;
  const WriteResult result = writer.Stage(converter, base, staged);
  if (!result.ok()) return result;  // the staged files go with `staged`
  return staged.Commit();
}

}  // namespace pixolo::test
