// One writer's files written at once, for tests that write a converter's
// results without a batch.
#pragma once

#include <string>

#include "outputs/output_writer.h"

namespace pixolo::test {

// Stages the writer's files and puts them in place at once, all or nothing:
// after a failure none of its files has changed.
WriteResult WriteOutput(const OutputWriter& writer, const ImageConverter& converter,
                        const std::string& base);

}  // namespace pixolo::test
