// The one table of the texts the user sees for an outcome: every failure
// code of the files layer and the engine, the outcome of one file and of a
// batch. The faces (the dialog and the terminal converter) show these texts
// and write no message of their own.
#pragma once

#include <string>

#include "engine/source_loader.h"
#include "files/file_error.h"
#include "import/picture_import.h"
#include "job/batch.h"
#include "job/convert_file.h"
#include "job/output_check.h"

namespace pixolo::job {

// The outcomes of a batch as a whole, and of the list it runs on.
enum class BatchMessage {
  kFinished,      // every file was converted and written
  kStopped,       // the user stopped the batch before its next file
  kNoFiles,       // the list is empty
  kTooManyFiles,  // a drop of too many files was refused
};

std::string Message(BatchMessage message);
// The empty text for kNone.
std::string Message(FileError error);
// The empty text for an accepted source.
std::string Message(const ConversionResult& result);
// The empty text for an imported picture. `detail` is the import's
// (ImportedBitmap::detail): kNoDecoder's text names the format it gives.
std::string Message(ImportError error, const std::string& detail = {});
// The empty text when the file was converted and every output written.
std::string Message(const FileReport& report);
// The system's side of a file's failure, to show beside its message: for a
// write failure the output's path, quoted as a terminal line shows file
// names (QuotedFileName), and the reason, "out/x.S61: Is a directory"; when
// the decoding module could not be loaded, its path and the reason. Empty
// when the file was converted and written, or was refused for anything else.
std::string WriteFailureDetail(const FileReport& report);
// For a file refused for its name, which does not end in ".bmp", while
// pictures are taken as they are: that fitting or filling the screen reads
// pictures of other formats, with the terminal converter's option. Empty for
// any other report. The file's contents are not looked at, so the text does
// not claim that this file is such a picture.
std::string ResizeHint(const FileReport& report);
// The same in the dialog's words: `option`, `fit` and `fill` are its resize
// group and the two choices that scale the picture, as it shows them.
std::string ResizeHint(const FileReport& report, const std::string& option, const std::string& fit,
                       const std::string& fill);
// Why a batch may not start: two files writing one output, or an output
// that is one of the inputs. The empty text for none.
std::string Message(const OutputConflict& conflict);
// kFinished's text; else, for a batch that kept going, how many of its files
// failed; else the message of the file that ended the batch.
std::string Message(const BatchResult& result);

}  // namespace pixolo::job
