// ImportPicture: loads the decoding module on first use and calls it. Kept
// free of Qt, so that the terminal converter loads Qt only when a picture is
// imported.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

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

// The module lies in lib/pixolo beside the program's bin folder: in the
// build tree, and installed under the library folder of the installation.
PixoloImportEntry LoadEntry() {
  const std::string folder = ProgramFolder();
  if (folder.empty()) return nullptr;
  const std::string candidates[] = {
      folder + "/" PIXOLO_INSTALLED_MODULE_DIR "/" PIXOLO_IMPORT_MODULE,
      folder + "/../lib/pixolo/" PIXOLO_IMPORT_MODULE,
  };
  for (const std::string& candidate : candidates) {
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) continue;
    // The module stays loaded for the rest of the run, readied on this
    // thread.
    void* start = ::dlsym(module, PIXOLO_IMPORT_START);
    void* entry = ::dlsym(module, PIXOLO_IMPORT_ENTRY);
    if (start != nullptr && entry != nullptr) {
      reinterpret_cast<PixoloImportStart>(start)();
      return reinterpret_cast<PixoloImportEntry>(entry);
    }
    ::dlclose(module);
  }
  return nullptr;
}

// The module is loaded once for the process, as the system's dynamic
// loader holds it for the process.
PixoloImportEntry Entry() {
  static std::once_flag once;
  static PixoloImportEntry entry = nullptr;
  std::call_once(once, [] { entry = LoadEntry(); });
  return entry;
}

}  // namespace

void PreparePictureImport() { Entry(); }

ImportedBitmap ImportPicture(const uint8_t* bytes, std::size_t length, ResizeMode mode,
                             int32_t interlace) {
  ImportedBitmap result;
  const PixoloImportEntry entry = Entry();
  if (entry == nullptr) {
    // Without its decoders the program can read no picture.
    result.error = ImportError::kUnreadable;
    return result;
  }
  result.file.resize(PIXOLO_IMPORT_MAX_BITMAP_BYTES);
  int32_t bitmapLength = 0;
  const int32_t status = entry(bytes, length, mode == ResizeMode::kFill ? 2 : 1, interlace ? 1 : 0,
                               result.file.data(), &bitmapLength);
  if (status == kPixoloImportDone) {
    result.file.resize(static_cast<std::size_t>(bitmapLength));
    return result;
  }
  result.file.clear();
  result.error = status == kPixoloImportTooLarge ? ImportError::kTooLarge : ImportError::kUnreadable;
  return result;
}

}  // namespace pixolo
