// The application object: names the application and runs the main dialog.
#pragma once

#include <QApplication>

namespace pixolo {

class ConverterApp : public QApplication {
  Q_OBJECT
 public:
  // The organisation name the settings would live under. Pixolo stores
  // nothing: no setting is ever read or written.
  static constexpr char kOrganisation[] =
      "アプリケーション ウィザードで生成されたローカル アプリケーション";

  ConverterApp(int& argc, char** argv);

  // Runs the main dialog modally; returns 0 once it has closed, whatever
  // its result.
  int Run();
};

// False when no window system can be reached: neither an X nor a Wayland
// display is named and no other Qt platform was chosen.
bool DisplayAvailable(int argc, char** argv);

}  // namespace pixolo
