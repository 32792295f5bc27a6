#include "resources/app_icon.h"

#include <QString>

namespace pixolo::resources {

QIcon AppIcon() {
  QIcon icon;
  for (int size : kAppIconSizes) {
    icon.addFile(QStringLiteral(":/icons/io.github.pixolo.Pixolo-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace pixolo::resources
