// What pixolo-convert --resize fit costs on each hostile picture: a run of
// the program per file, whose processor time and peak memory the system
// measures, checked against the import's targets; and the same for four
// decompression bombs converted on four threads. Prints a line per run.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/import/hostile_pictures.h"
#include "tests/support/convert_program.h"

namespace pixolo::test {
namespace {

constexpr double kCpuSecondsLimit = 3.0;
constexpr long kFileMegabytesLimit = 300;
constexpr long kBatchMegabytesLimit = 400;
// A refusal is judged from the headers: the program reads no more of the
// file and decodes nothing, and stays near its size at start (Qt loaded).
constexpr long kRefusalMegabytesLimit = 64;

// Prints the run's line; whether it ended in `outcome` within the limits
// for `files` files.
bool Report(const std::string& what, const RunResult& run, const std::string& outcome, int files,
            long megabytesLimit) {
  const std::vector<std::string> lines = run.OutLines();
  const std::string last = lines.empty() ? "" : lines.back();
  const long megabytes = run.peakKilobytes / 1024;
  const bool ok = !run.timedOut && last == outcome && run.cpuSeconds <= files * kCpuSecondsLimit &&
                  megabytes <= megabytesLimit;
  std::printf("%-22s %6.2f s %5ld MB  %-4s %s%s\n", what.c_str(), run.cpuSeconds, megabytes,
              ok ? "ok" : "FAIL", last.c_str(), last == outcome ? "" : ("  (expected " + outcome + ")").c_str());
  return ok;
}

}  // namespace
}  // namespace pixolo::test

int main() {
  using namespace pixolo::test;
  std::printf("limits: %.0f s of processor time a file; %ld MB for one file converted, %ld MB "
              "refused, %ld MB for four at once\n",
              kCpuSecondsLimit, kFileMegabytesLimit, kRefusalMegabytesLimit, kBatchMegabytesLimit);
  const std::vector<std::string> options = {"--resize", "fit", "--progress", "no"};
  const auto deadline = std::chrono::minutes(2);
  bool ok = true;
  for (const HostilePicture& picture : HostilePictures()) {
    TempDir folder;
    picture.write(folder.File(picture.name));
    std::vector<std::string> args = options;
    args.push_back(picture.name);
    const long megabytes = picture.converted() ? kFileMegabytesLimit : kRefusalMegabytesLimit;
    ok = Report(picture.name, RunConvert(folder, args, deadline), picture.outcome, 1, megabytes) && ok;
  }
  TempDir folder;
  const HostilePicture bomb = PngBomb();
  std::vector<std::string> args = options;
  args.insert(args.end(), {"-j", "4"});
  for (int i = 0; i < 4; ++i) {
    args.push_back(std::to_string(i) + bomb.name);
    bomb.write(folder.File(args.back()));
  }
  ok = Report("4 x " + bomb.name + ", -j 4", RunConvert(folder, args, deadline), bomb.outcome, 4,
              kBatchMegabytesLimit) && ok;
  return ok ? 0 : 1;
}
