#include "ui/remembered_choices.h"

#include <QSettings>
#include <QStandardPaths>

#include "resources/dialog_template.h"

namespace pixolo {

namespace {

// One remembered control: its key in the file and a word for each of its
// buttons, the words of the command line's option of the same name.
struct RememberedControl {
  const char* key;
  struct Choice {
    int id;
    const char* word;
  };
  Choice choices[3];
};

constexpr RememberedControl kRemembered[] = {
    {"resize", {{resources::kResizeNone, "none"}, {resources::kResizeFit, "fit"}, {resources::kResizeFill, "fill"}}},
};

QSettings File() { return QSettings(RememberedChoicesPath(), QSettings::IniFormat); }

}  // namespace

QString RememberedChoicesPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/io.github.pixolo/Pixolo.conf");
}

std::vector<int> RememberedButtons() {
  std::vector<int> ids;
  const QSettings file = File();
  for (const RememberedControl& control : kRemembered) {
    const QString word = file.value(QString::fromLatin1(control.key)).toString();
    for (const RememberedControl::Choice& choice : control.choices) {
      if (choice.word != nullptr && word == QLatin1String(choice.word)) ids.push_back(choice.id);
    }
  }
  return ids;
}

void RememberButton(int id) {
  for (const RememberedControl& control : kRemembered) {
    for (const RememberedControl::Choice& choice : control.choices) {
      if (choice.word == nullptr || choice.id != id) continue;
      QSettings file = File();
      file.setValue(QString::fromLatin1(control.key), QString::fromLatin1(choice.word));
      file.sync();
      return;
    }
  }
}

std::vector<int> RememberedControlsButtons() {
  std::vector<int> ids;
  for (const RememberedControl& control : kRemembered) {
    for (const RememberedControl::Choice& choice : control.choices) {
      if (choice.word != nullptr) ids.push_back(choice.id);
    }
  }
  return ids;
}

}  // namespace pixolo
