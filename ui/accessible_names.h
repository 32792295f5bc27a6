// Accessible names that the toolkit would otherwise lose.
#pragma once

namespace pixolo {

// From now on an editable combo box that carries an accessible name is
// known to assistive tools by that name. (Qt on Linux names an editable
// combo box after the text in its field, "4", whatever its accessible name
// says.) Without a name it is still named after its text; its value,
// children and actions stay those of a combo box. Installing twice does no
// harm.
void InstallComboBoxNames();

}  // namespace pixolo
