// Whole runs of a program, for the benchmarks that time them.
#pragma once

#include <string>
#include <vector>

namespace pixolo::bench {

// Runs the program at the path args[0] with the arguments after it, its
// standard output and error thrown away, and waits for it; true when it
// exits with status 0. `cpuSeconds`, when given, receives the processor
// time the program took, user and system together.
bool RunQuietly(std::vector<std::string> args, double* cpuSeconds = nullptr);

}  // namespace pixolo::bench
