// Converting one file list entry and writing its outputs: the one way every
// batch (the dialog's and the terminal converter's) takes for each file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "files/staged_files.h"
#include "import/picture_import.h"
#include "job/output_paths.h"

namespace pixolo::job {

// What one thread of conversion needs: a converter, the scratch pool it
// reads its sources into, and the memory budget its imports take their
// share of. The converter is large (about 8 MB); a worker is made once and
// serves every file it converts.
struct Worker {
  // `sharedBudget`: the budget that the workers of a batch share.
  Worker(const FileList& files, const ConversionSettings& settings,
         ImportBudget* sharedBudget = nullptr);

  ScratchPool pool;
  std::unique_ptr<ImageConverter> converter;
  ImportBudget ownBudget;  // the imports' budget when none is shared
  ImportBudget* budget;    // the one the imports take their share of
};

// What became of one file. job/messages.h gives the text for it.
struct [[nodiscard]] FileReport {
  ImportError import = ImportError::kNone;  // why the picture could not be imported
  std::string importDetail;                 // what the import's message names (ImportedBitmap::detail)
  LoadResult conversion;             // why the source was refused; ok when it was converted
  WriteResult output;                // the output that could not be written
  std::vector<std::string> written;  // the outputs put in place, in order: all or none

  bool ok() const { return import == ImportError::kNone && conversion.ok() && output.ok(); }
};

// One entry converted and its outputs staged, waiting to be put in place.
struct [[nodiscard]] ConvertedFile {
  ImportError import = ImportError::kNone;
  std::string importDetail;
  LoadResult conversion;
  WriteResult staging;  // the output that could not be staged
  StagedFiles outputs;
  std::vector<std::string> paths;  // the staged outputs, in order
};

// How converting one entry ended: why the picture could not be imported, or
// why the converter refused it; ok when it was converted.
struct [[nodiscard]] Conversion {
  ImportError import = ImportError::kNone;
  std::string importDetail;
  LoadResult load;

  bool ok() const { return import == ImportError::kNone && load.ok(); }
};

// Converts entry `index` of `files` with the worker's converter, for the
// preview and for ConvertAndStage. With `resize` kNone the converter reads
// the bitmap file itself; otherwise the file is imported
// (ImportPictureFile, within the worker's budget) at the converter's
// interlace setting, and the imported bitmap converted. A failure leaves the planes cleared. The worker's pool
// keeps the file's block until the caller releases it.
Conversion ConvertEntry(Worker& worker, const FileList& files, int32_t index, ResizeMode resize);

// Converts entry `index` as ConvertEntry does and stages its outputs, writer
// after writer; after an output that could not be staged nothing more is
// staged, and what was is removed. `converted`, when given, runs right after a successful conversion,
// before anything is staged. The worker's pool is released before returning.
ConvertedFile ConvertAndStage(Worker& worker, const FileList& files, int32_t index,
                              const OutputOptions& options,
                              const std::function<void()>& converted = {});

// Puts the staged outputs in place, all or nothing: when one could not be
// staged or put in place, no output of the file changes (earlier files stay
// as they were, no new file appears, no temporary is left) and the report
// lists none.
FileReport Commit(ConvertedFile& file);

// ConvertAndStage, then Commit.
FileReport ConvertFile(Worker& worker, const FileList& files, int32_t index,
                       const OutputOptions& options,
                       const std::function<void()>& converted = {});

}  // namespace pixolo::job
