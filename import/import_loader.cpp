// ImportPictureFile: reads the picture file, and has the decoding module,
// loaded on first use, judge its cost and decode it. Kept free of Qt, so
// that the terminal converter loads Qt only when a picture is imported.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <mutex>
#include <string>

#include "files/file_reader.h"
#include "files/program_folder.h"
#include "import/import_module_abi.h"
#include "import/picture_import.h"

namespace pixolo {

namespace {

// The module's entries, or why it could not be loaded.
struct Module {
  PixoloImportMeasure measure = nullptr;
  PixoloImportEntry decode = nullptr;
  std::string problem;  // the module's path and the system's reason
};

// "PATH: REASON" for the module at `path` that the system did not load,
// from the dynamic loader's message, which often begins with the path.
std::string LoadProblem(const std::string& path) {
  const char* message = ::dlerror();
  std::string reason = message != nullptr ? message : "";
  if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
  return path + ": " + reason;
}

// The module lies in lib/pixolo beside the program's bin folder: in the
// build tree, and installed under the library folder of the installation.
// When none loads, the problem told is that of the first that exists, or
// else of the installed one.
Module LoadModule() {
  const std::string folder = ProgramFolder();
  const std::filesystem::path candidates[] = {
      folder + "/" PIXOLO_INSTALLED_MODULE_DIR "/" PIXOLO_IMPORT_MODULE,
      folder + "/../lib/pixolo/" PIXOLO_IMPORT_MODULE,
  };
  Module failed;
  bool failedExists = false;
  for (const std::filesystem::path& candidate : candidates) {
    // The program's folder has its links resolved, so ".." is its parent.
    const std::string path = candidate.lexically_normal().string();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const bool exists = ::access(path.c_str(), F_OK) == 0;
    if (handle == nullptr) {
      if (failed.problem.empty() || (exists && !failedExists)) failed.problem = LoadProblem(path);
      failedExists = failedExists || exists;
      continue;
    }
    // The module stays loaded for the rest of the run, readied on this
    // thread.
    Module module;
    void* start = ::dlsym(handle, PIXOLO_IMPORT_START);
    module.measure = reinterpret_cast<PixoloImportMeasure>(::dlsym(handle, PIXOLO_IMPORT_MEASURE));
    module.decode = reinterpret_cast<PixoloImportEntry>(::dlsym(handle, PIXOLO_IMPORT_ENTRY));
    if (start != nullptr && module.measure != nullptr && module.decode != nullptr) {
      reinterpret_cast<PixoloImportStart>(start)();
      return module;
    }
    // A module of another version of the program.
    if (!failedExists) failed.problem = LoadProblem(path);
    failedExists = true;
    ::dlclose(handle);
  }
  return failed;
}

// The module is loaded once for the process, as the system's dynamic
// loader holds it for the process.
const Module& LoadedModule() {
  static std::once_flag once;
  static Module module;
  std::call_once(once, [] { module = LoadModule(); });
  return module;
}

// The picture file as the module reads it, and whether a read failed.
struct PictureFile {
  const InputFile& file;
  bool failed = false;
};

int64_t ReadPictureFile(void* file, uint64_t offset, uint8_t* into, uint64_t length) {
  auto& picture = *static_cast<PictureFile*>(file);
  const int64_t got = picture.file.ReadAt(static_cast<int64_t>(offset), into, static_cast<int64_t>(length));
  if (got < 0) picture.failed = true;
  return got;
}

ImportError ErrorOf(int32_t status) {
  switch (status) {
    case kPixoloImportTooLarge: return ImportError::kTooLarge;
    case kPixoloImportNoDecoder: return ImportError::kNoDecoder;
    default: return ImportError::kUnreadable;
  }
}

// A share of a budget, given back when it goes.
class BudgetShare {
 public:
  BudgetShare(ImportBudget& budget, int64_t bytes)
      : budget_(budget), bytes_(bytes), taken_(budget.Take(bytes)) {}
  ~BudgetShare() {
    if (taken_) budget_.Give(bytes_);
  }
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;
  bool taken() const { return taken_; }

 private:
  ImportBudget& budget_;
  const int64_t bytes_;
  const bool taken_;
};

}  // namespace

void PreparePictureImport() { LoadedModule(); }

ImportedBitmap ImportPictureFile(const std::string& path, ResizeMode mode, bool interlace,
                                 ImportBudget& budget) {
  ImportedBitmap result;
  InputFile file;
  result.fileError = file.Open(path);
  if (result.fileError != FileError::kNone) return result;
  const int64_t length = file.size();
  if (length == 0) {
    result.error = ImportError::kUnreadable;
    return result;
  }
  // The file's bytes count in what its import may take (the module holds
  // them whole for some formats): a larger one is refused unread.
  if (length > budget.bytes()) {
    result.error = ImportError::kTooLarge;
    return result;
  }
  const Module& module = LoadedModule();
  if (module.decode == nullptr) {
    result.error = ImportError::kNotInstalled;
    result.detail = module.problem;
    return result;
  }
  const int32_t modeCode = mode == ResizeMode::kFill ? 2 : 1;
  const int32_t interlaceCode = interlace ? 1 : 0;
  int64_t memoryBytes = 0;
  const char* formatName = "";
  PictureFile picture{file};
  int32_t status = module.measure(ReadPictureFile, &picture, static_cast<uint64_t>(length), modeCode,
                                  interlaceCode, &memoryBytes, &formatName);
  if (status == kPixoloImportNoDecoder) result.detail = formatName;
  if (status != kPixoloImportDone) {
    result.error = ErrorOf(status);
    return result;
  }

  const BudgetShare share(budget, length + memoryBytes);
  if (!share.taken()) {
    result.error = ImportError::kTooLarge;
    return result;
  }
  result.file.resize(PIXOLO_IMPORT_MAX_BITMAP_BYTES);
  int32_t bitmapLength = 0;
  status = module.decode(ReadPictureFile, &picture, static_cast<uint64_t>(length), modeCode, interlaceCode,
                         memoryBytes, result.file.data(), &bitmapLength);
  if (status == kPixoloImportDone && !picture.failed) {
    result.file.resize(static_cast<std::size_t>(bitmapLength));
    return result;
  }
  result.file.clear();
  if (picture.failed) {
    result.fileError = FileError::kReadError;
    return result;
  }
  result.error = ErrorOf(status);
  if (status == kPixoloImportNoDecoder) result.detail = formatName;
  return result;
}

}  // namespace pixolo
