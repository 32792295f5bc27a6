#include "ui/command_line.h"

#include "i18n/marker.h"
#include "i18n/translate.h"

namespace pixolo {

namespace {

constexpr char kHelp[] =
    // TRANSLATORS: keep every line within 80 columns (a Japanese character takes
    // two), and the option names and environment variables as they are. Name the
    // dialog's options and buttons (BMP出力, する, サイズ調整, 収める, 埋める) as the
    // dialog shows them in your language.
    N_("Usage: pixolo [FILE]...\n"
       "       pixolo [--] FILE...\n"
       "Opens the Pixolo dialog, which converts pictures into MSX2 screen images with\n"
       "a live preview of the options. Beside each file it writes GRAPHIC 5 page\n"
       "images (.S60, and .S61 when interlaced) and, at 5 to 16 colours, GRAPHIC 6\n"
       "page images (.S70, and .S71 when interlaced); with BMP出力 (bitmap output)\n"
       "set to する (yes), also TEST_NAME.bmp to check the result on the computer.\n"
       "It takes 24-bit uncompressed bitmaps as they are; with サイズ調整 (resize)\n"
       "set to 収める (fit) or 埋める (fill), it reads PNG, JPEG, GIF, WebP, TIFF and\n"
       "every kind of BMP and scales the picture to the screen.\n"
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
       "To convert without a display, use pixolo-convert. Which files to load on the\n"
       "MSX, and how, is in 'man pixolo'.\n");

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
