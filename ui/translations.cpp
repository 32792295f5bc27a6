#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "i18n/translate.h"

namespace pixolo {

bool InstallQtTranslations(QCoreApplication& app, const std::string& language) {
  // Qt's texts are English already.
  if (language.empty() || language == "en") return false;
  const QString name = QString::fromStdString(language);
  // The application owns the translator; it lives as long as the texts it
  // gives.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_") + name,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

QString Tr(const char* msgid) { return QString::fromUtf8(i18n::Translate(msgid)); }

}  // namespace pixolo
