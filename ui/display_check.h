// Whether the window system that the toolkit will choose can be reached.
// Checked before the application object is made: when no platform starts,
// the toolkit ends the program with abort() and a misleading hint.
#pragma once

#include <string>

namespace pixolo {

// "" when a display can be opened, or the chosen platform needs none (the
// offscreen platform, for instance). Otherwise one line for the user that
// says which displays were tried and why none answered, in the program's
// language.
std::string DisplayProblem();

}  // namespace pixolo
