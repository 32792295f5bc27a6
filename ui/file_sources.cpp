#include "ui/file_sources.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

namespace pixolo {

QString PictureFileFilter() {
  QStringList patterns;
  for (const char* extension : kPictureExtensions) {
    const QString lower = QStringLiteral("*.") + QString::fromUtf8(extension);
    patterns << lower << lower.toUpper();
  }
  return QStringLiteral("画像 (%1)").arg(patterns.join(' '));
}

QStringList LocalFiles(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  const QList<QUrl> urls = mime->urls();
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  return paths;
}

QStringList FilesFromClipboard(const QMimeData* mime) {
  if (mime == nullptr) return {};
  if (mime->hasUrls()) return LocalFiles(mime);

  static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  QStringList paths;
  for (QString line : mime->text().split('\n')) {
    line = line.trimmed();
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
      const QUrl url(line);
      if (url.isLocalFile()) paths.append(url.toLocalFile());
    } else if (!otherScheme.match(line).hasMatch()) {
      if (line.startsWith(QLatin1String("~/"))) line = QDir::homePath() + line.mid(1);
      paths.append(QFileInfo(line).absoluteFilePath());
    }
  }
  return paths;
}

}  // namespace pixolo
