// The application object: names the application and runs the main dialog.
#pragma once

#include <QApplication>
#include <QStringList>
#include <string>
#include <vector>

#include "job/command_line.h"

namespace pixolo {

class ConverterApp : public QApplication {
  Q_OBJECT
 public:
  // The organisation name of the application. The dialog's remembered
  // choices live in a file of their own (remembered_choices.h).
  static constexpr char kOrganisation[] =
      "アプリケーション ウィザードで生成されたローカル アプリケーション";
  // The name of the desktop entry, which is also the AppStream id.
  static constexpr char kDesktopId[] = "io.github.pixolo.Pixolo";

  // Every window of the application, message boxes and file choosers
  // included, uses the dialog's font, and Qt's own texts (standard buttons,
  // the file chooser) come in the language the program chose before
  // (i18n::CurrentLanguage).
  ConverterApp(int& argc, char** argv);

  // Runs the main dialog modally, started with `start` (MainDialog::Start)
  // and with `files` in its list as if they had been dropped on it (none: an
  // empty list); returns 0 once it has closed, whatever its result.
  int Run(const QStringList& files = {}, const job::StartOptions& start = {});
};

// The files named on the command line as the dialog takes them: full paths,
// relative ones taken from the current folder, in the order given.
QStringList FilesFromCommandLine(const std::vector<std::string>& files);

}  // namespace pixolo
