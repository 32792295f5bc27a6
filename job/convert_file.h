// Converting one file list entry and writing its outputs: the one way every
// batch (the dialog's and the terminal converter's) and the dialog's preview
// take for each file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image_converter.h"
#include "files/file_stamp.h"
#include "files/scratch_pool.h"
#include "files/staged_files.h"
#include "import/picture_import.h"
#include "job/conversion_options.h"
#include "job/file_list.h"
#include "job/output_paths.h"

namespace pixolo::job {

// What became of one file. job/messages.h gives the text for it.
struct [[nodiscard]] FileReport {
  ImportError import = ImportError::kNone;  // why the picture could not be imported
  std::string importDetail;                 // what the import's message names (ImportedBitmap::detail)
  ConversionResult conversion;       // why the source was refused; ok when it was converted
  WriteResult output;                // the output that could not be written
  std::vector<std::string> written;  // the outputs put in place, in order: all or none

  bool converted() const { return import == ImportError::kNone && conversion.ok(); }
  bool ok() const { return converted() && output.ok(); }
};

// One file converted and its outputs staged, waiting to be put in place
// (Commit). Its report has no outputs written yet.
struct StagedFile {
  FileReport report;
  StagedFiles outputs;
  std::vector<std::string> paths;  // the staged outputs, in order
};

// What the dialog's preview frame draws: the last conversion's preview,
// 512 x 424 dots of blue, green and red bytes, the bottom row first, the
// picture where it stands on the screen (a fitted one centred, any other at
// the top left) and black around it.
struct PreviewPicture {
  const uint8_t* pixels;
  int width;
  int height;
  int rowBytes;
};

// How a picture file is imported: ImportPictureFile, or what a test puts in
// its place.
using PictureImporter = std::function<ImportedBitmap(const std::string& path, ResizeMode mode,
                                                     bool interlace, ImportBudget& budget)>;

// A picture file imported and fitted to the screen, or why it could not be,
// held by whoever imported it for as many conversions as they like
// (FileConverter::ConvertFitted): only the engine's settings other than
// interlace may change between them.
struct FittedPicture {
  ImportedBitmap imported;
  ResizeMode resize = ResizeMode::kFit;
  bool interlace = true;

  // The converter's source: the imported bitmap file.
  SourceFile Source() const;
};

// Imports the picture file at `path` as `options` ask (their resize mode is
// kFit or kFill), within `budget`. Thread-safe as `importer` is.
FittedPicture ImportFitted(std::string_view path, const ConversionOptions& options,
                           ImportBudget& budget, const PictureImporter& importer);

// What a fitted picture was made from: the file as it was when it was
// looked at, and the options that shape the import. Two equal keys give the
// same picture, as long as the file is not changed within its time stamp's
// resolution.
struct FittedPictureKey {
  std::string path;
  FileStamp stamp;
  ResizeMode resize = ResizeMode::kNone;
  bool interlace = true;
  // The BASIC SCREEN whose dots the picture is fitted to: 6 (GRAPHIC 5), whose
  // 512 dots a line GRAPHIC 6 shares.
  int32_t screen = 6;

  bool operator==(const FittedPictureKey&) const = default;
};

// The key of the picture that ImportFitted would make now of the file at
// `path` (a SourcePath) with `options`.
FittedPictureKey KeyOf(std::string_view path, const ConversionOptions& options);

// Converts the entries of file lists, one at a time: a converter, the
// scratch pool it reads its sources into, and the memory budget its imports
// take their share of. It is large (about 8 MB): a batch makes one for each
// of its threads, the dialog one for its preview and batch, each for its
// whole life.
class FileConverter {
 public:
  // `sharedBudget`: the budget that the converters of a batch share; none:
  // the converter's own.
  // `importer`: how pictures are imported.
  explicit FileConverter(ImportBudget* sharedBudget = nullptr,
                         PictureImporter importer = ImportPictureFile);

  // Converts entry `index` of `files`, for the preview and for
  // ConvertAndStage. The entry is read once: with `resize` kNone as a
  // bitmap file, otherwise imported by the converter's importer (within the
  // budget, at the settings' interlace) and converted as ConvertFitted
  // converts a picture imported before. A failure leaves the planes cleared. The
  // file's block stays in the pool until Release. The report has no
  // outputs.
  FileReport Convert(const FileList& files, int32_t index, const ConversionOptions& options);

  // Converts entry `index` as Convert does and stages its outputs, writer
  // after writer; after an output that could not be staged nothing more is
  // staged, and what was is removed. `converted`, when given, runs right
  // after a successful conversion, before anything is staged. The pool is
  // released before returning.
  StagedFile ConvertAndStage(const FileList& files, int32_t index, const ConversionOptions& options,
                             const OutputOptions& outputs,
                             const std::function<void()>& converted = {});

  // ConvertAndStage, then Commit.
  FileReport ConvertFile(const FileList& files, int32_t index, const ConversionOptions& options,
                         const OutputOptions& outputs, const std::function<void()>& converted = {});

  // Converts a picture imported before (ImportFitted) with `settings`, whose
  // interlace must be the picture's, as Convert converts an imported file:
  // an import that failed is reported and leaves the planes cleared. The
  // pool is not used.
  FileReport ConvertFitted(const FittedPicture& picture, const ConversionSettings& settings);

  // What the imports take their memory from, and how they are made: for
  // imports of the same pictures made elsewhere, on another thread.
  ImportBudget& budget() { return *budget_; }
  const PictureImporter& importer() const { return importer_; }
  void SetImporter(PictureImporter importer) { importer_ = std::move(importer); }

  // Gives back the blocks of the pool.
  void Release() { pool_.Release(); }

  // The last conversion's results.
  const ImageConverter& results() const { return *converter_; }
  ImageConverter& results() { return *converter_; }
  PreviewPicture preview() const;
  const ScratchPool& pool() const { return pool_; }

 private:
  // Convert, for the path the entry names (SourcePath).
  FileReport ConvertPath(std::string_view path, const ConversionOptions& options);

  ScratchPool pool_;
  std::unique_ptr<ImageConverter> converter_;
  ImportBudget ownBudget_;  // the imports' budget when none is shared
  ImportBudget* budget_;    // the one the imports take their share of
  PictureImporter importer_;
};

// Puts the staged outputs in place, all or nothing: when one could not be
// staged or put in place, no output of the file changes (earlier files stay
// as they were, no new file appears, no temporary is left) and the report
// lists none.
FileReport Commit(StagedFile& file);

}  // namespace pixolo::job
