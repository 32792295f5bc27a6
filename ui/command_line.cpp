#include "ui/command_line.h"

#include "i18n/marker.h"
#include "i18n/translate.h"

namespace pixolo {

namespace {

// The help, paragraph by paragraph (each translated on its own), with the
// options' list of the job between them.
// TRANSLATORS: this and the next paragraphs are pixolo --help. Keep every
// line within 80 columns (a Japanese character takes two), and the option
// names and environment variables as they are. Name the dialog's options and
// buttons (BMP出力, する, サイズ調整, 収める, 埋める, 開く…) as the dialog
// shows them in your language.
constexpr char kUsage[] =
    N_("Usage: pixolo [OPTION]... [FILE]...\n"
       "       pixolo [OPTION]... -- FILE...\n"
       "Opens the Pixolo dialog, which converts pictures into MSX2 screen images with\n"
       "a live preview of the options. Beside each file it writes GRAPHIC 5 page\n"
       "images (.S60, and .S61 when interlaced) and, at 5 to 16 colours, GRAPHIC 6\n"
       "page images (.S70, and .S71 when interlaced); with BMP出力 (bitmap output)\n"
       "set to する (yes), also TEST_NAME.bmp to check the result on the computer.\n"
       "It takes 24-bit uncompressed bitmaps as they are; with サイズ調整 (resize)\n"
       "set to 収める (fit) or 埋める (fill), it reads PNG, JPEG, GIF, WebP, TIFF and\n"
       "every kind of BMP and scales the picture to the screen.\n");

constexpr char kFiles[] =
    N_("The FILEs go into the dialog's list in the order given, as if they had been\n"
       "dropped on it, and the preview shows the first. In the dialog, files also\n"
       "come in by a drop from the file manager, by 開く… (Open…) or Ctrl+O (a file\n"
       "chooser) and by Ctrl+V (file names or file URIs from the clipboard, one per\n"
       "line).\n");

constexpr char kStartState[] =
    N_("The options set the dialog's controls when it opens, with the names and\n"
       "values of pixolo-convert's (pixolo --resize fit --colours 16 *.jpg); the\n"
       "controls they do not name start at their defaults. Without any option the\n"
       "dialog opens at the defaults but for the サイズ調整 (resize) choice of its\n"
       "last run, which it keeps in $XDG_CONFIG_HOME/io.github.pixolo/Pixolo.conf\n"
       "(~/.config when XDG_CONFIG_HOME is not set).\n");

constexpr char kEnd[] =
    N_("A long option may be shortened to any beginning that no other option shares\n"
       "(--inter is both --interlace and --intermediate), and its value follows it\n"
       "as the next argument or after '=' (--colours=3). A file whose name starts\n"
       "with '-' goes after '--' (pixolo -- -x.bmp) or with a folder in front\n"
       "(pixolo ./-x.bmp). The dialog takes no toolkit options on its command line;\n"
       "the window system is chosen through the environment (DISPLAY,\n"
       "WAYLAND_DISPLAY, QT_QPA_PLATFORM).\n");

constexpr char kExitStatus[] =
    N_("Exit status: 0 the dialog was closed (or --help, --version), 1 no display\n"
       "could be opened, 2 usage error.\n"
       "To convert without a display, use pixolo-convert. Which files to load on the\n"
       "MSX, and how, is in 'man pixolo'.\n");

}  // namespace

std::string DialogHelpText() {
  using i18n::Translate;
  return std::string(Translate(kUsage)) + '\n' + Translate(kFiles) + '\n' + Translate(kStartState) + '\n' +
         job::ConversionOptionsHelp() + job::CommonOptionsHelp() + '\n' + Translate(kEnd) + '\n' +
         Translate(kExitStatus);
}

DialogCommandLine ParseDialogCommandLine(const std::vector<std::string>& args) {
  job::CommandLine parsed = job::ParseCommandLine(args);
  DialogCommandLine line;
  line.options = parsed.options;
  line.files = std::move(parsed.files);
  line.error = std::move(parsed.error);
  switch (parsed.action) {
    case job::CommandLine::Action::kRun: line.action = DialogCommandLine::Action::kRun; break;
    case job::CommandLine::Action::kHelp: line.action = DialogCommandLine::Action::kHelp; break;
    case job::CommandLine::Action::kVersion: line.action = DialogCommandLine::Action::kVersion; break;
    case job::CommandLine::Action::kUsageError: line.action = DialogCommandLine::Action::kUsageError; break;
  }
  return line;
}

}  // namespace pixolo
