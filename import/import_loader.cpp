// ImportPictureFile: reads the picture file, and has the decoding module,
// loaded on first use, judge its cost and decode it. Kept free of Qt, so
// that the terminal converter loads Qt only when a picture is imported.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "files/whole_file.h"
#include "import/import_module_abi.h"
#include "import/picture_import.h"

namespace pixolo {

namespace {

// The folder of the running program.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string{} : program.substr(0, slash);
}

// The module's entries.
struct Module {
  PixoloImportMeasure measure = nullptr;
  PixoloImportEntry decode = nullptr;
};

// The module lies in lib/pixolo beside the program's bin folder: in the
// build tree, and installed under the library folder of the installation.
Module LoadModule() {
  const std::string folder = ProgramFolder();
  if (folder.empty()) return {};
  const std::string candidates[] = {
      folder + "/" PIXOLO_INSTALLED_MODULE_DIR "/" PIXOLO_IMPORT_MODULE,
      folder + "/../lib/pixolo/" PIXOLO_IMPORT_MODULE,
  };
  for (const std::string& candidate : candidates) {
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) continue;
    // The module stays loaded for the rest of the run, readied on this
    // thread.
    void* start = ::dlsym(handle, PIXOLO_IMPORT_START);
    Module module;
    module.measure = reinterpret_cast<PixoloImportMeasure>(::dlsym(handle, PIXOLO_IMPORT_MEASURE));
    module.decode = reinterpret_cast<PixoloImportEntry>(::dlsym(handle, PIXOLO_IMPORT_ENTRY));
    if (start != nullptr && module.measure != nullptr && module.decode != nullptr) {
      reinterpret_cast<PixoloImportStart>(start)();
      return module;
    }
    ::dlclose(handle);
  }
  return {};
}

// The module is loaded once for the process, as the system's dynamic
// loader holds it for the process.
const Module& LoadedModule() {
  static std::once_flag once;
  static Module module;
  std::call_once(once, [] { module = LoadModule(); });
  return module;
}

int64_t ReadPictureFile(void* file, uint64_t offset, uint8_t* into, uint64_t length) {
  return static_cast<const InputFile*>(file)->ReadAt(static_cast<int64_t>(offset), into,
                                                     static_cast<int64_t>(length));
}

ImportError ErrorOf(int32_t status) {
  return status == kPixoloImportTooLarge ? ImportError::kTooLarge : ImportError::kUnreadable;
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

ImportedBitmap ImportPictureFile(const std::string& path, ResizeMode mode, int32_t interlace,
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
  // The file is held whole while it is decoded: a larger one is refused
  // unread.
  if (length > budget.bytes()) {
    result.error = ImportError::kTooLarge;
    return result;
  }
  const Module& module = LoadedModule();
  if (module.decode == nullptr) {
    // Without its decoders the program can read no picture.
    result.error = ImportError::kUnreadable;
    return result;
  }
  const int32_t modeCode = mode == ResizeMode::kFill ? 2 : 1;
  const int32_t interlaceCode = interlace ? 1 : 0;
  int64_t memoryBytes = 0;
  int32_t status = module.measure(ReadPictureFile, &file, static_cast<uint64_t>(length), modeCode,
                                  interlaceCode, &memoryBytes);
  if (status != kPixoloImportDone) {
    result.error = ErrorOf(status);
    return result;
  }

  const BudgetShare share(budget, length + memoryBytes);
  if (!share.taken()) {
    result.error = ImportError::kTooLarge;
    return result;
  }
  const std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<std::size_t>(length)]);
  if (bytes == nullptr) {
    result.fileError = FileError::kNoMemory;
    return result;
  }
  if (file.ReadAt(0, bytes.get(), length) != length) {
    result.fileError = FileError::kReadError;
    return result;
  }
  result.file.resize(PIXOLO_IMPORT_MAX_BITMAP_BYTES);
  int32_t bitmapLength = 0;
  status = module.decode(bytes.get(), static_cast<std::size_t>(length), modeCode, interlaceCode,
                         memoryBytes, result.file.data(), &bitmapLength);
  if (status == kPixoloImportDone) {
    result.file.resize(static_cast<std::size_t>(bitmapLength));
    return result;
  }
  result.file.clear();
  result.error = ErrorOf(status);
  return result;
}

}  // namespace pixolo
