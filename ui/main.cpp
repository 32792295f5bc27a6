// pixolo: the dialog.
#include <cstdio>

#include "ui/converter_app.h"

int main(int argc, char** argv) {
  if (!pixolo::DisplayAvailable(argc, argv)) {
    std::fputs(
        "pixolo: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "The Pixolo dialog needs an X or Wayland session. Without one, convert from the\n"
        "terminal with pixolo-convert (see pixolo-convert --help).\n",
        stderr);
    return 1;
  }
  pixolo::ConverterApp app(argc, argv);
  return app.Run();
}
