// Where the running program lies, for what it finds beside itself: its
// message catalogues and its picture import module.
#pragma once

#include <string>

namespace pixolo {

// The folder of the running program, from /proc/self/exe; "" when unknown.
std::string ProgramFolder();

}  // namespace pixolo
