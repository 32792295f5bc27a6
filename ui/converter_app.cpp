#include "ui/converter_app.h"

#include <QFile>
#include <QFileInfo>

#include "i18n/translate.h"
#include "resources/app_icon.h"
#include "ui/dialog_font.h"
#include "ui/main_dialog.h"
#include "ui/translations.h"

namespace pixolo {

ConverterApp::ConverterApp(int& argc, char** argv) : QApplication(argc, argv) {
  InstallQtTranslations(*this, i18n::CurrentLanguage());
  setOrganizationName(QString::fromUtf8(kOrganisation));
  // The application name stays the executable's name: it captions the
  // message boxes.
  setDesktopFileName(QString::fromUtf8(kDesktopId));
  setWindowIcon(resources::AppIcon());
  setFont(DialogFont());
}

int ConverterApp::Run(const QStringList& files, const job::StartOptions& start) {
  MainDialog dialog;
  dialog.Start(start);
  // The application's own loop runs the dialog, so that a quit request
  // reaches it; the program ends when the dialog does.
  connect(&dialog, &QDialog::finished, this, [] { QCoreApplication::exit(0); });
  dialog.show();
  if (!files.isEmpty()) dialog.OpenFiles(files);
  exec();
  return 0;
}

QStringList FilesFromCommandLine(const std::vector<std::string>& files) {
  QStringList paths;
  paths.reserve(static_cast<qsizetype>(files.size()));
  for (const std::string& file : files) {
    paths.append(QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).absoluteFilePath());
  }
  return paths;
}

}  // namespace pixolo
