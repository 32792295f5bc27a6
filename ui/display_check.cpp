#include "ui/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/ascii.h"
#include "i18n/translate.h"

namespace pixolo {

using i18n::Format;
using i18n::Translate;

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The platforms the toolkit tries, in its order: QT_QPA_PLATFORM when set
// ("a;b", each maybe with ":arguments"), otherwise X, with Wayland first in
// a Wayland session outside GNOME.
std::vector<std::string> PlatformCandidates() {
  std::string list = Environment("QT_QPA_PLATFORM");
  if (list.empty()) {
    list = "xcb";
    if (Environment("XDG_SESSION_TYPE") == "wayland" &&
        AsciiLower(Environment("XDG_CURRENT_DESKTOP")).find("gnome") == std::string::npos &&
        AsciiLower(Environment("XDG_SESSION_DESKTOP")).find("gnome") == std::string::npos) {
      list = "wayland;xcb";
    }
  }
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    const std::string name = entry.substr(0, entry.find(':'));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  if (names.empty()) names.push_back("xcb");
  return names;
}

// Empty when the X server named by DISPLAY accepts a connection.
std::string XProblem() {
  const std::string display = Environment("DISPLAY");
  if (display.empty()) return Translate("DISPLAY is not set");
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  return failed ? Format(Translate("X display \"%s\" does not answer"), {display}) : std::string();
}

// Empty when a Wayland platform plugin is installed and the compositor's
// socket accepts a connection.
std::string WaylandProblem() {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  if (platforms.entryList({"libqwayland*"}, QDir::Files).isEmpty()) {
    return Translate("the Wayland platform plugin is not installed");
  }
  std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (name[0] != '/') {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) return Format(Translate("XDG_RUNTIME_DIR is not set for Wayland display \"%s\""), {name});
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string noAnswer = Format(Translate("Wayland display \"%s\" does not answer"), {name});
  if (path.size() >= sizeof address.sun_path) return noAnswer;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool answered =
      socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (socket >= 0) ::close(socket);
  return answered ? std::string() : noAnswer;
}

}  // namespace

std::string DisplayProblem() {
  std::vector<std::string> reasons;
  for (const std::string& platform : PlatformCandidates()) {
    std::string reason;
    if (platform == "xcb") {
      reason = XProblem();
    } else if (platform.starts_with("wayland")) {
      reason = WaylandProblem();
    }
    // Any other platform (offscreen, vnc, eglfs...) has no display to check.
    if (reason.empty()) return {};
    if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(reason);
  }
  std::string tried;
  for (std::size_t i = 0; i < reasons.size(); ++i) tried += (i > 0 ? "; " : "") + reasons[i];
  // TRANSLATORS: %s lists why each display tried did not answer, separated
  // by "; ".
  return Format(Translate("pixolo: cannot open a display: %s (pixolo-convert converts without one)"), {tried});
}

}  // namespace pixolo
