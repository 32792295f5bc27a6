// Qt's own texts follow the program's language.
#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

#include "i18n/translate.h"
#include "ui/translations.h"

class QtTranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void StandardButtonsFollowTheLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<bool>("installed");
    // English and the program's own texts keep Qt's built-in English.
    QTest::newRow("source") << QString() << QStringLiteral("Cancel") << false;
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Cancel") << false;
    QTest::newRow("ja") << QStringLiteral("ja") << QStringLiteral("キャンセル") << true;
    QTest::newRow("es") << QStringLiteral("es") << QStringLiteral("Cancelar") << true;
    QTest::newRow("pt_BR") << QStringLiteral("pt_BR") << QStringLiteral("Cancelar") << true;
    QTest::newRow("nl") << QStringLiteral("nl") << QStringLiteral("Annuleren") << true;
  }

  void StandardButtonsFollowTheLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, cancel);
    QFETCH(bool, installed);
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    QCOMPARE(pixolo::InstallQtTranslations(*qApp, language.toStdString()), installed);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
  }

  void TrGivesTheProgramsTranslation() {
    pixolo::i18n::Initialise("nl");
    QCOMPARE(pixolo::Tr("終了しました"), QStringLiteral("Klaar"));
    pixolo::i18n::Initialise("");
    QCOMPARE(pixolo::Tr("終了しました"), QStringLiteral("終了しました"));
  }
};

QTEST_MAIN(QtTranslationsTest)
#include "translations_test.moc"
