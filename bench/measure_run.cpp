// pixolo_measure_run RESULT PROGRAM [ARGUMENT...]
// Runs PROGRAM with its arguments, its standard output and error thrown
// away, and writes to the file RESULT its processor time in seconds (user
// and system) and its peak resident size in kilobytes, "SECONDS KILOBYTES";
// exits with the program's status.
//
// The benchmarks run whole programs through this small one because the
// system keeps a process's peak resident size across exec: a program
// started straight from the benchmark, which holds large pictures, would be
// charged with the benchmark's own size. Forked from this small process, it
// starts from this one's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) return 2;
  const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr) return 2;
  std::fprintf(result, "%.6f %ld\n", seconds, usage.ru_maxrss);
  std::fclose(result);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
