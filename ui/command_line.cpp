#include "ui/command_line.h"

#include "i18n/marker.h"
#include "i18n/translate.h"

namespace pixolo {

namespace {

// TRANSLATORS: keep every line within 80 columns (a Japanese character takes
// two), and the option names and environment variables as they are.
constexpr char kHelp[] = N_(
    "Usage: pixolo [FILE]...\n"
    "       pixolo [--] FILE...\n"
    "Opens the Pixolo dialog, which converts 24-bit uncompressed bitmaps into\n"
    "MSX2 GRAPHIC 5 page images (.S60, and .S61 when interlaced) with a live\n"
    "preview of the options.\n"
    "\n"
    "The FILEs go into the dialog's list in the order given, as if they had been\n"
    "dropped on it, and the preview shows the first. In the dialog, files also\n"
    "come in by a drop from the file manager, by Ctrl+O (a file chooser) and by\n"
    "Ctrl+V (file names or file URIs from the clipboard, one per line).\n"
    "\n"
    "Options:\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of the options: every later argument is a FILE\n"
    "\n"
    "A file whose name starts with '-' goes after '--' (pixolo -- -x.bmp) or\n"
    "with a folder in front (pixolo ./-x.bmp). The dialog takes no toolkit\n"
    "options on its command line; the window system is chosen through the\n"
    "environment (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM).\n"
    "\n"
    "Exit status: 0 the dialog was closed (or --help, --version), 1 no display\n"
    "could be opened, 2 usage error.\n"
    "To convert without a display, use pixolo-convert.\n");

}  // namespace

const char* DialogHelpText() { return i18n::Translate(kHelp); }

DialogCommandLine ParseDialogCommandLine(const std::vector<std::string>& args) {
  DialogCommandLine line;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      line.action = DialogCommandLine::Action::kHelp;
      return line;
    } else if (arg == "--version") {
      line.action = DialogCommandLine::Action::kVersion;
      return line;
    } else {
      line.action = DialogCommandLine::Action::kUsageError;
      line.error = i18n::Format(i18n::Translate("unknown option '%s' (a file named so goes after '--')"), {arg});
      line.files.clear();
      return line;
    }
  }
  return line;
}

}  // namespace pixolo
