// Qt's own texts follow the program's language.
#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

#include "i18n/translate.h"
#include "ui/translations.h"

using pixolo::i18n::Language;

class QtTranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void StandardButtonsFollowTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<bool>("installed");
    // English and the program's own texts keep Qt's built-in English.
    QTest::newRow("source") << int(Language::kSource) << QStringLiteral("Cancel") << false;
    QTest::newRow("en") << int(Language::kEnglish) << QStringLiteral("Cancel") << false;
    QTest::newRow("ja") << int(Language::kJapanese) << QStringLiteral("キャンセル") << true;
    QTest::newRow("es") << int(Language::kSpanish) << QStringLiteral("Cancelar") << true;
    QTest::newRow("pt_BR") << int(Language::kBrazilianPortuguese) << QStringLiteral("Cancelar") << true;
    QTest::newRow("nl") << int(Language::kDutch) << QStringLiteral("Annuleren") << true;
  }

  void StandardButtonsFollowTheLanguage() {
    QFETCH(int, language);
    QFETCH(QString, cancel);
    QFETCH(bool, installed);
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    QCOMPARE(pixolo::InstallQtTranslations(*qApp, static_cast<Language>(language)), installed);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
  }

  void TrGivesTheProgramsTranslation() {
    pixolo::i18n::Initialise(Language::kDutch);
    QCOMPARE(pixolo::Tr("終了しました"), QStringLiteral("Klaar"));
    pixolo::i18n::Initialise(Language::kSource);
    QCOMPARE(pixolo::Tr("終了しました"), QStringLiteral("終了しました"));
  }
};

QTEST_MAIN(QtTranslationsTest)
#include "translations_test.moc"
