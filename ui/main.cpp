// pixolo: the dialog.
#include <cstdio>
#include <string>
#include <vector>

#include "i18n/translate.h"
#include "ui/command_line.h"
#include "ui/converter_app.h"
#include "ui/display_check.h"

int main(int argc, char** argv) {
  using pixolo::DialogCommandLine;

  // The language first: everything the program says, --help included, is
  // in it.
  pixolo::i18n::Initialise();

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const DialogCommandLine line = pixolo::ParseDialogCommandLine(args);
  switch (line.action) {
    case DialogCommandLine::Action::kHelp:
      std::fputs(pixolo::DialogHelpText().c_str(), stdout);
      return 0;
    case DialogCommandLine::Action::kVersion:
      std::puts("pixolo " PIXOLO_VERSION);
      return 0;
    case DialogCommandLine::Action::kUsageError:
      std::fprintf(stderr, "pixolo: %s\n%s\n", line.error.c_str(),
                   pixolo::i18n::Translate("Try 'pixolo --help' for more information."));
      return 2;
    case DialogCommandLine::Action::kRun:
      break;
  }

  if (const std::string problem = pixolo::DisplayProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }

  // The toolkit sees no argument but the program's name: it would take any
  // argument that starts with "-" as its own, even after "--". The
  // application installs Qt's own texts in the language chosen above.
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  pixolo::ConverterApp app(toolkitArgc, toolkitArgv);
  return app.Run(pixolo::FilesFromCommandLine(line.files), line.options);
}
