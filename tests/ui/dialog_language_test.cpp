// pixolo speaks the language of its environment. Each case of the dialog
// starts this program again as a child with LANG set, as a user would start
// pixolo; the child opens the dialog the way the program does, answers a
// message box through its OK button and reports what the dialog showed. The
// lines pixolo prints before any window are read from pixolo itself.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <string_view>

#include "cli/progress.h"
#include "i18n/translate.h"
#include "resources/dialog_template.h"
#include "resources/dialog_tooltips.h"
#include "ui/converter_app.h"
#include "ui/main_dialog.h"

namespace {

using pixolo::resources::ControlKind;
using pixolo::resources::ControlTemplate;
using pixolo::resources::kDialogControls;

// The child's command-line switch.
constexpr char kReport[] = "--report";

// The widget of each template control, in template order: by id where the
// control has one, otherwise the next group box or text of the dialog.
QList<QWidget*> TemplateWidgets(const QWidget& dialog) {
  const QList<QGroupBox*> boxes = dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  qsizetype nextBox = 0;
  qsizetype nextLabel = 0;
  QList<QWidget*> widgets;
  for (const ControlTemplate& control : kDialogControls) {
    if (control.id != pixolo::resources::kNoId) {
      widgets << dialog.findChild<QWidget*>(QStringLiteral("control%1").arg(control.id));
    } else if (control.kind == ControlKind::GroupBox) {
      widgets << boxes.value(nextBox++);
    } else {
      widgets << labels.value(nextLabel++);
    }
  }
  return widgets;
}

QString ShownText(const QWidget* widget) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
  return {};
}

QString AccessibleName(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  return face == nullptr ? QString() : face->text(QAccessible::Name);
}

// The child: the dialog as the program opens it, and what it shows, as one
// JSON object on standard output.
int ReportDialog() {
  pixolo::MainDialog dialog;
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog)) return 1;

  QJsonObject report;
  report["language"] = QString::fromStdString(pixolo::i18n::CurrentLanguage());
  QJsonArray texts;
  QJsonArray tooltips;
  for (const QWidget* widget : TemplateWidgets(dialog)) {
    if (widget == nullptr) return 1;
    texts << ShownText(widget);
    tooltips << widget->toolTip();
  }
  report["texts"] = texts;
  report["tooltips"] = tooltips;
  report["listName"] = AccessibleName(dialog.findChild<QListWidget*>("control1000"));
  report["comboName"] = AccessibleName(dialog.findChild<QComboBox*>("control1014"));
  report["open"] = dialog.findChild<QPushButton*>("openButton")->text();
  report["emptyList"] = dialog.findChild<QListWidget*>("control1000")->accessibleDescription();
  report["qtCancel"] = QCoreApplication::translate("QPlatformTheme", "Cancel");

  // The convert button with no file: a message box, answered with its OK
  // button.
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&report] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    report["message"] = box->text();
    report["ok"] = box->button(QMessageBox::Ok)->text();
    box->button(QMessageBox::Ok)->click();
  });
  answer.start();
  dialog.findChild<QPushButton*>("control1002")->click();

  std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
  return 0;
}

// The index of the template control `id`.
qsizetype IndexOf(int id) {
  for (qsizetype i = 0; i < qsizetype(std::size(kDialogControls)); ++i) {
    if (kDialogControls[i].id == id) return i;
  }
  qFatal("no template control %d", id);
}

// The index of the template's first control of `kind` with the text `text`.
qsizetype IndexOf(ControlKind kind, std::string_view text) {
  for (qsizetype i = 0; i < qsizetype(std::size(kDialogControls)); ++i) {
    if (kDialogControls[i].kind == kind && kDialogControls[i].text == text) return i;
  }
  qFatal("no template control %s", text.data());
}

bool IsMethodName(const ControlTemplate& control) {
  return control.kind == ControlKind::RadioButton && ((control.id >= 1015 && control.id <= 1018) || control.id == 1024);
}

// Every option group, its buttons, the colour-count box and its caption (the
// text after it) have a tooltip; the list, the preview frame, the push
// buttons and the drop caption have none.
bool HasTooltip(qsizetype index) {
  switch (kDialogControls[index].kind) {
    case ControlKind::GroupBox:
    case ControlKind::RadioButton:
    case ControlKind::ComboBox:
      return true;
    case ControlKind::Text:
      return index > 0 && kDialogControls[index - 1].kind == ControlKind::ComboBox;
    default:
      return false;
  }
}

// This test's environment with the language given by LANG alone: LANGUAGE,
// LC_ALL and LC_MESSAGES unset, and LANG too when `lang` is empty.
QProcessEnvironment EnvironmentWithLang(const QString& lang) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) environment.remove(name);
  if (!lang.isEmpty()) environment.insert("LANG", lang);
  return environment;
}

QStringList JapaneseTooltips() {
  QStringList texts;
  for (const auto& tooltip : pixolo::resources::kGroupTooltips) texts << QString::fromUtf8(tooltip.text);
  for (const auto& tooltip : pixolo::resources::kControlTooltips) texts << QString::fromUtf8(tooltip.text);
  return texts;
}

}  // namespace

class DialogLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  // Before any window: the help, the usage error and the line that says no
  // display could be opened.
  void programSpeaksTheLanguageOfItsEnvironment_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("help");       // the start of pixolo --help
    QTest::addColumn<QString>("resize");     // サイズ調整 as the dialog shows it, which the help names
    QTest::addColumn<QString>("tryHelp");    // the line after the usage error
    QTest::addColumn<QString>("noDisplay");  // the line without DISPLAY
    QTest::newRow("en_US") << "en_US.UTF-8" << "Usage: pixolo [OPTION]... [FILE]..." << "Resize"
                           << "Try 'pixolo --help' for more information."
                           << "pixolo: cannot open a display: DISPLAY is not set (";
    QTest::newRow("es_ES") << "es_ES.UTF-8" << "Uso: pixolo [OPCIÓN]... [ARCHIVO]..." << "Redimensionar"
                           << "Pruebe 'pixolo --help' para más información."
                           << "pixolo: no se puede abrir ninguna pantalla: DISPLAY no está definida (";
    QTest::newRow("pt_BR") << "pt_BR.UTF-8" << "Uso: pixolo [OPÇÃO]... [ARQUIVO]..." << "Redimensionar"
                           << "Experimente 'pixolo --help' para mais informações."
                           << "pixolo: não é possível abrir uma tela: DISPLAY não está definida (";
    QTest::newRow("nl_NL") << "nl_NL.UTF-8" << "Gebruik: pixolo [OPTIE]... [BESTAND]..." << "Schalen"
                           << "Probeer 'pixolo --help' voor meer informatie."
                           << "pixolo: kan geen display openen: DISPLAY is niet ingesteld (";
    QTest::newRow("ja_JP") << "ja_JP.UTF-8" << "使い方: pixolo [オプション]... [ファイル]..." << "サイズ調整"
                           << "詳しくは 'pixolo --help' を見てください。"
                           << "pixolo: ディスプレイを開けません: DISPLAY が設定されていません (";
    QTest::newRow("C") << "C.UTF-8" << "Usage: pixolo [OPTION]... [FILE]..." << "サイズ調整"
                       << "Try 'pixolo --help' for more information."
                       << "pixolo: cannot open a display: DISPLAY is not set (";
  }

  void programSpeaksTheLanguageOfItsEnvironment() {
    QFETCH(QString, lang);
    QFETCH(QString, help);
    QFETCH(QString, resize);
    QFETCH(QString, tryHelp);
    QFETCH(QString, noDisplay);
    QProcessEnvironment environment = EnvironmentWithLang(lang);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) environment.remove(name);
    environment.insert("QT_QPA_PLATFORM", "");
    auto run = [&](const QStringList& args, int exitCode) {
      QProcess program;
      program.setProcessEnvironment(environment);
      program.start(PIXOLO_PATH, args);
      if (!program.waitForFinished(30000) || program.exitCode() != exitCode) return QStringList{};
      return QStringList{QString::fromUtf8(program.readAllStandardOutput()),
                         QString::fromUtf8(program.readAllStandardError())};
    };
    const QStringList shownHelp = run({"--help"}, 0);
    QVERIFY(!shownHelp.isEmpty());
    QVERIFY2(shownHelp[0].startsWith(help + '\n'), qPrintable(shownHelp[0]));
    // It names the option as the dialog does, and every line fits a terminal
    // of 80 columns, where a Japanese character takes two.
    QVERIFY2(shownHelp[0].contains(resize), qPrintable(shownHelp[0]));
    for (const QString& line : shownHelp[0].split('\n')) {
      const std::string bytes = line.toStdString();
      QVERIFY2(pixolo::cli::FitToColumns(bytes, 80) == bytes, qPrintable(line));
    }
    const QStringList usage = run({"-x.bmp"}, 2);
    QVERIFY(!usage.isEmpty());
    QVERIFY2(usage[1].endsWith('\n' + tryHelp + '\n'), qPrintable(usage[1]));
    const QStringList withoutDisplay = run({}, 1);
    QVERIFY(!withoutDisplay.isEmpty());
    QVERIFY2(withoutDisplay[1].startsWith(noDisplay), qPrintable(withoutDisplay[1]));
  }

  void speaksTheLanguageOfItsEnvironment_data() {
    QTest::addColumn<QString>("lang");          // LANG (empty: unset); LANGUAGE, LC_ALL and LC_MESSAGES unset
    QTest::addColumn<QString>("language");      // the catalogue chosen, "" for the program's own texts
    QTest::addColumn<QString>("convert");       // the convert button
    QTest::addColumn<QString>("noResize");      // サイズ調整's しない, a word of its own in some languages
    QTest::addColumn<QString>("message");       // the message box of a convert without files
    QTest::addColumn<QString>("colourTooltip");  // the start of the colour-count box's tooltip
    QTest::addColumn<QString>("ok");            // the message box's button, Qt's own text
    QTest::addColumn<QString>("qtCancel");      // Qt's catalogue: its Cancel
    QTest::newRow("en_US") << "en_US.UTF-8" << "en" << "Convert" << "None" << "Please specify the files"
                           << "The number of palette colours" << "OK" << "Cancel";
    QTest::newRow("es_ES") << "es_ES.UTF-8" << "es" << "Convertir" << "Ninguno" << "Indique los archivos"
                           << "Número de colores de la paleta" << "Aceptar" << "Cancelar";
    QTest::newRow("pt_BR") << "pt_BR.UTF-8" << "pt_BR" << "Converter" << "Nenhum" << "Indique os arquivos"
                           << "Número de cores da paleta" << "OK" << "Cancelar";
    QTest::newRow("nl_NL") << "nl_NL.UTF-8" << "nl" << "Omzetten" << "Geen" << "Geef de bestanden op"
                           << "Het aantal paletkleuren" << "OK" << "Annuleren";
    QTest::newRow("ja_JP") << "ja_JP.UTF-8" << "ja" << "変換" << "しない" << "ファイルを指定して下さい"
                           << "パレットの色数です。" << "OK" << "キャンセル";
    QTest::newRow("C") << "C.UTF-8" << "" << "変換" << "しない" << "ファイルを指定して下さい"
                       << "パレットの色数です。" << "OK" << "Cancel";
    QTest::newRow("POSIX") << "POSIX" << "" << "変換" << "しない" << "ファイルを指定して下さい"
                           << "パレットの色数です。" << "OK" << "Cancel";
    QTest::newRow("no locale") << "" << "" << "変換" << "しない" << "ファイルを指定して下さい"
                               << "パレットの色数です。" << "OK" << "Cancel";
    // A language without a catalogue gets English, Qt's texts included.
    QTest::newRow("de_DE") << "de_DE.UTF-8" << "en" << "Convert" << "None" << "Please specify the files"
                           << "The number of palette colours" << "OK" << "Cancel";
  }

  void speaksTheLanguageOfItsEnvironment() {
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QFETCH(QString, convert);
    QFETCH(QString, noResize);
    QFETCH(QString, message);
    QFETCH(QString, colourTooltip);
    QFETCH(QString, ok);
    QFETCH(QString, qtCancel);

    QProcessEnvironment environment = EnvironmentWithLang(lang);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {kReport});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, errors.constData());
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    QVERIFY2(!report.isEmpty(), errors.constData());

    QCOMPARE(report["language"].toString(), language);
    const QJsonArray texts = report["texts"].toArray();
    const QJsonArray tooltips = report["tooltips"].toArray();
    QCOMPARE(texts.size(), qsizetype(std::size(kDialogControls)));
    QCOMPARE(texts[IndexOf(1002)].toString(), convert);
    QCOMPARE(texts[IndexOf(1021)].toString(), noResize);
    QCOMPARE(report["message"].toString(), message);
    QVERIFY2(tooltips[IndexOf(1014)].toString().startsWith(colourTooltip),
             qPrintable(tooltips[IndexOf(1014)].toString()));
    QCOMPARE(report["ok"].toString().remove('&'), ok);
    QCOMPARE(report["qtCancel"].toString(), qtCancel);

    // Assistive tools name the list and the colour-count box after their
    // captions, as shown.
    QCOMPARE(report["listName"].toString(),
             texts[IndexOf(ControlKind::Text, "ここにファイルをDROP")].toString());
    QCOMPARE(report["comboName"].toString(), texts[IndexOf(ControlKind::Text, "使用色数")].toString());

    // The open button and the empty list's caption, which names it.
    const QString open = report["open"].toString();
    QVERIFY(!open.isEmpty());
    QCOMPARE(open == QStringLiteral("開く…"), language.isEmpty() || language == "ja");
    QVERIFY2(report["emptyList"].toString().contains(open + " (Ctrl+O)"), qPrintable(report["emptyList"].toString()));

    // Every text: the program's own Japanese, byte for byte, under ja and C;
    // otherwise translated, but for the method names A to D, which are the
    // same in every language.
    const bool japanese = language.isEmpty() || language == "ja";
    const QStringList japaneseTooltips = JapaneseTooltips();
    for (qsizetype i = 0; i < texts.size(); ++i) {
      const ControlTemplate& control = kDialogControls[i];
      const QString shown = texts[i].toString();
      const QString tooltip = tooltips[i].toString();
      const QString what = QString::fromUtf8(control.text) + QStringLiteral(" (%1)").arg(control.id);
      if (japanese || IsMethodName(control) || *control.text == '\0') {
        QCOMPARE(shown.toUtf8(), QByteArray(control.text));
      } else {
        QVERIFY2(shown != QString::fromUtf8(control.text) && !shown.isEmpty(), qPrintable(what));
      }
      if (!HasTooltip(i)) {
        QVERIFY2(tooltip.isEmpty(), qPrintable(what));
      } else if (japanese) {
        QVERIFY2(japaneseTooltips.contains(tooltip), qPrintable(what + ": " + tooltip));
      } else {
        QVERIFY2(!tooltip.isEmpty() && !japaneseTooltips.contains(tooltip), qPrintable(what + ": " + tooltip));
      }
    }
    if (japanese) {
      // Each group has its own tooltip, and each method its own.
      QCOMPARE(tooltips[IndexOf(ControlKind::GroupBox, "中間色")].toString().toUtf8(),
               QByteArray(pixolo::resources::kIntermediateColoursTooltip));
      QCOMPARE(tooltips[IndexOf(1009)].toString().toUtf8(),
               QByteArray(pixolo::resources::kIntermediateColoursTooltip));
      QCOMPARE(tooltips[IndexOf(1017)].toString().toUtf8(), QByteArray(pixolo::resources::kMethodCTooltip));
      QCOMPARE(tooltips[IndexOf(1014)].toString().toUtf8(),
               QByteArray(pixolo::resources::kColourCountTooltip));
    }
  }
};

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == kReport) {
    // As the program starts: the language of the environment first, then
    // the application, which installs Qt's catalogue for it.
    pixolo::i18n::Initialise();
    pixolo::ConverterApp app(argc, argv);
    return ReportDialog();
  }
  QCoreApplication app(argc, argv);
  DialogLanguageTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "dialog_language_test.moc"
