#include "outputs/output_writer.h"

namespace pixolo {

WriteResult WriteOutput(const OutputWriter& writer, const ImageConverter& converter,
                        const std::string& base) {
  StagedFiles staged;
  const WriteResult result = writer.Stage(converter, base, staged);
  const WriteResult committed = staged.Commit();
  return result.ok() ? committed : result;
}

}  // namespace pixolo
