// The dialog's choices kept from one run to the next: the controls added
// beyond the original seven options (today サイズ調整, the resize mode), in
// the user's configuration file.
#pragma once

#include <QString>
#include <vector>

namespace pixolo {

// $XDG_CONFIG_HOME/io.github.pixolo/Pixolo.conf (~/.config when the
// variable is not set): an INI file, named after the application's id.
QString RememberedChoicesPath();

// The buttons to check for the choices the file holds, in the order of the
// table; none when there is no file, and none for a key or word it does not
// know.
std::vector<int> RememberedButtons();

// Writes the choice of button `id` into the file when it is one of the
// remembered controls' buttons; the other buttons are not remembered.
void RememberButton(int id);

// Every button of the remembered controls.
std::vector<int> RememberedControlsButtons();

}  // namespace pixolo
