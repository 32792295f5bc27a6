#include "ui/converter_app.h"

#include <cstdlib>
#include <cstring>

#include "resources/app_icon.h"
#include "ui/main_dialog.h"

namespace pixolo {

ConverterApp::ConverterApp(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName(QString::fromUtf8(kOrganisation));
  // The application name stays the executable's name: it captions the
  // message boxes.
  setDesktopFileName(QStringLiteral("pixolo"));
  setWindowIcon(resources::AppIcon());
}

int ConverterApp::Run() {
  MainDialog dialog;
  // The application's own loop runs the dialog, so that a quit request
  // reaches it; the program ends when the dialog does.
  connect(&dialog, &QDialog::finished, this, [] { QCoreApplication::exit(0); });
  dialog.show();
  exec();
  return 0;
}

bool DisplayAvailable(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  }
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace pixolo
