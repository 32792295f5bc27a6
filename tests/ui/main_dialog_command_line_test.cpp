// The dialog's program and its command line: the options read, the files
// named filling the list, and a start without a display.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>
#include <string>
#include <vector>

#include "tests/ui/dialog_test_support.h"
#include "ui/command_line.h"
#include "ui/converter_app.h"
#include "ui/remembered_choices.h"

using pixolo::test::MessageBoxAnswerer;
using pixolo::test::PreviewFileSizeField;
using pixolo::test::UnreachableDisplay;

class MainDialogCommandLineTest : public pixolo::test::MainDialogFixture {
  Q_OBJECT

  // XDG_CONFIG_HOME names a folder in the scratch folder while it lives.
  class Configuration {
   public:
    explicit Configuration(const std::string& folder) {
      qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString(folder)));
    }
    ~Configuration() { qunsetenv("XDG_CONFIG_HOME"); }
  };

 private slots:
  void commandLineIsRead_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("files");
    using Action = pixolo::DialogCommandLine::Action;
    QTest::newRow("files") << QStringList{"a.bmp", "b c.bmp"} << int(Action::kRun) << QStringList{"a.bmp", "b c.bmp"};
    QTest::newRow("help") << QStringList{"a.bmp", "--help", "-x"} << int(Action::kHelp) << QStringList{"a.bmp"};
    QTest::newRow("version") << QStringList{"--version"} << int(Action::kVersion) << QStringList{};
    QTest::newRow("unknown option") << QStringList{"a.bmp", "-x.bmp"} << int(Action::kUsageError) << QStringList{};
    QTest::newRow("a lone dash is a file") << QStringList{"-"} << int(Action::kRun) << QStringList{"-"};
    QTest::newRow("all files after --") << QStringList{"--", "-x.bmp", "--help", "--"} << int(Action::kRun)
                                        << QStringList{"-x.bmp", "--help", "--"};
    QTest::newRow("conversion options among files") << QStringList{"a.jpg", "--resize", "fit", "--colours=16", "b.png"}
                                                   << int(Action::kRun) << QStringList{"a.jpg", "b.png"};
    QTest::newRow("short help") << QStringList{"-h"} << int(Action::kHelp) << QStringList{};
    QTest::newRow("a value out of range") << QStringList{"--colours", "20", "a.bmp"} << int(Action::kUsageError)
                                          << QStringList{};
    QTest::newRow("the terminal converter's own option") << QStringList{"-k", "a.bmp"} << int(Action::kUsageError)
                                                         << QStringList{};
  }

  void commandLineIsRead() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QStringList, files);
    std::vector<std::string> argv;
    for (const QString& arg : args) argv.push_back(arg.toStdString());
    const pixolo::DialogCommandLine line = pixolo::ParseDialogCommandLine(argv);
    QCOMPARE(int(line.action), action);
    QStringList parsed;
    for (const std::string& file : line.files) parsed << QString::fromStdString(file);
    QCOMPARE(parsed, files);
    QCOMPARE(line.error.empty(), action != int(pixolo::DialogCommandLine::Action::kUsageError));
  }

  // The options set the controls the window opens with, as the user would
  // click them; the others stay at their defaults.
  void optionsAreTheStartState_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<int>>("checked");  // the buttons checked afterwards
    QTest::addColumn<QString>("count");       // the colour count's field
    QTest::newRow("resize and colours") << QStringList{"--resize", "fit", "--colours", "16", "a.jpg"}
                                        << QList<int>{1004, 1006, 1008, 1010, 1012, 1015, 1019, 1022} << "16";
    QTest::newRow("every option") << QStringList{"--interlace=off", "--colors=7", "--color0-black", "NO",
                                                 "--force-white", "yes", "--intermediate", "1", "--tiles",
                                                 "true", "--method", "c", "--check-bitmap", "yes", "--resize",
                                                 "fill"}
                                  << QList<int>{1005, 1007, 1009, 1011, 1013, 1017, 1020, 1023} << "7";
    QTest::newRow("defaults named") << QStringList{"--method=A"}
                                    << QList<int>{1004, 1006, 1008, 1010, 1012, 1015, 1019, 1021} << "4";
  }

  void optionsAreTheStartState() {
    QFETCH(QStringList, args);
    QFETCH(QList<int>, checked);
    QFETCH(QString, count);
    std::vector<std::string> argv;
    for (const QString& arg : args) argv.push_back(arg.toStdString());
    const pixolo::DialogCommandLine line = pixolo::ParseDialogCommandLine(argv);
    QCOMPARE(int(line.action), int(pixolo::DialogCommandLine::Action::kRun));
    QVERIFY(line.options.given);
    const Configuration configuration(dir_->File("config"));
    dialog_->Start(line.options);
    for (const int id : checked) QVERIFY2(Control<QRadioButton>(id)->isChecked(), qPrintable(QString::number(id)));
    QCOMPARE(Control<QComboBox>(1014)->currentText(), count);
    // The dialog's settings are those pixolo-convert takes from the same
    // options.
    QVERIFY(dialog_->settings() == line.options.conversion.settings);
    QVERIFY(dialog_->resizeMode() == line.options.conversion.resize);
  }

  // The resize choice survives the window in the configuration file; with
  // no file, or with options given, the window starts at the defaults.
  void resizeChoiceIsRemembered() {
    const Configuration configuration(dir_->File("config"));
    const QString file = QString::fromStdString(dir_->File("config/io.github.pixolo/Pixolo.conf"));
    QCOMPARE(pixolo::RememberedChoicesPath(), file);
    dialog_->Start({});
    QVERIFY(Control<QRadioButton>(1021)->isChecked());
    QVERIFY(!QFile::exists(file));
    // Only the user's choice is written, the other options are not.
    Click(1005);
    QVERIFY(!QFile::exists(file));
    Click(1022);
    QVERIFY(QFile::exists(file));

    const auto reopened = [&](const pixolo::job::StartOptions& given) {
      dialog_ = std::make_unique<pixolo::MainDialog>();
      dialog_->Start(given);
      dialog_->show();
    };
    reopened({});
    QVERIFY(Control<QRadioButton>(1022)->isChecked());
    QVERIFY(dialog_->resizeMode() == pixolo::ResizeMode::kFit);
    QVERIFY(Control<QRadioButton>(1004)->isChecked());  // interlace is not remembered
    QVERIFY(dialog_->settings().interlace);
    Click(1023);
    reopened({});
    QVERIFY(dialog_->resizeMode() == pixolo::ResizeMode::kFill);

    pixolo::job::StartOptions given;
    given.given = true;
    given.conversion.settings.colourCount = 16;
    reopened(given);
    QVERIFY(Control<QRadioButton>(1021)->isChecked());
    QVERIFY(dialog_->resizeMode() == pixolo::ResizeMode::kNone);
    // The start state is not written: the next window without options
    // still has the remembered choice.
    reopened({});
    QVERIFY(dialog_->resizeMode() == pixolo::ResizeMode::kFill);

    // A word the program does not know leaves the default.
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue("resize", "sideways");
    settings.sync();
    reopened({});
    QVERIFY(dialog_->resizeMode() == pixolo::ResizeMode::kNone);
  }

  // A usage error is pixolo-convert's, in the dialog's words around it.
  void usageErrorsAreTheTerminalConvertersOwn_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("value") << QStringList{"--colours", "20", "a.bmp"}
                           << "--colours takes a number from 2 to 16, not '20'";
    QTest::newRow("shortened") << QStringList{"--res=big"} << "--resize takes none, fit or fill, not 'big'";
    QTest::newRow("ambiguous") << QStringList{"--inter=on"}
                               << "option '--inter' is ambiguous; it could be '--interlace' or '--intermediate'";
    QTest::newRow("missing value") << QStringList{"a.bmp", "--method"} << "option '--method' needs a value";
    QTest::newRow("the converter's own") << QStringList{"--jobs=2"} << "unknown option '--jobs'";
    QTest::newRow("a file like an option") << QStringList{"-x.bmp"} << "unknown option '-x'";
  }

  void usageErrorsAreTheTerminalConvertersOwn() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(PIXOLO_PATH, args);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QString());
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             "pixolo: " + error + "\nTry 'pixolo --help' for more information.\n");
  }

  void commandLineFilesFillTheListInOrder_data() {
    QTest::addColumn<QStringList>("args");   // run in the temporary folder
    QTest::addColumn<QStringList>("names");  // the listed files, in that folder
    QTest::newRow("blanks and Japanese names")
        << QStringList{"b first.bmp", "日本語の 絵.bmp", "a.bmp"} << QStringList{"b first.bmp", "日本語の 絵.bmp", "a.bmp"};
    QTest::newRow("leading dash after --")
        << QStringList{"a.bmp", "--", "-x.bmp", "--help"} << QStringList{"a.bmp", "-x.bmp", "--help"};
    QTest::newRow("leading dash behind a folder") << QStringList{"./-x.bmp", "sub/../a.bmp"}
                                                  << QStringList{"-x.bmp", "a.bmp"};
  }

  void commandLineFilesFillTheListInOrder() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, names);
    const QString folder = QString::fromStdString(dir_->path().string());
    QVERIFY(QDir(folder).mkpath("sub"));
    QStringList expected;
    for (int i = 0; i < names.size(); ++i) expected << WriteBmp(names[i], 64 + 8 * i, 48, {255, 255, 255});
    // Absolute paths are taken as they are.
    args << expected.first();
    expected << expected.first();

    std::vector<std::string> argv;
    for (const QString& arg : args) argv.push_back(QFile::encodeName(arg).toStdString());
    const pixolo::DialogCommandLine line = pixolo::ParseDialogCommandLine(argv);
    QCOMPARE(int(line.action), int(pixolo::DialogCommandLine::Action::kRun));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    const QStringList paths = pixolo::FilesFromCommandLine(line.files);
    QDir::setCurrent(previous);

    dialog_->OpenFiles(paths);
    QCOMPARE(ListedPaths(), expected);
    QCOMPARE(FileListPaths(), expected);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(expected[0])));
  }

  void commandLineWithTooManyFilesIsRefused() {
    std::vector<std::string> argv;
    for (int i = 0; i < pixolo::job::FileList::kLimit; ++i) argv.push_back("many" + std::to_string(i) + ".bmp");
    MessageBoxAnswerer answerer;
    dialog_->OpenFiles(pixolo::FilesFromCommandLine(pixolo::ParseDialogCommandLine(argv).files));
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("ファイルが多過ぎます")});
    QCOMPARE(Control<QListWidget>(1000)->count(), 0);
    QCOMPARE(dialog_->fileList().count(), 0);
  }

  void programWithoutDisplay_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("display");     // DISPLAY names a display no server answers; else unset
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");      // the start of standard output
    QTest::addColumn<int>("errLines");     // lines on standard error
    QTest::newRow("help") << QStringList{"--help"} << false << 0 << "Usage: pixolo [OPTION]... [FILE]..." << 0;
    QTest::newRow("version") << QStringList{"--version"} << false << 0 << "pixolo " PIXOLO_VERSION "\n" << 0;
    QTest::newRow("help with a bad display") << QStringList{"a.bmp", "--help"} << true << 0 << "Usage:" << 0;
    QTest::newRow("unreachable display") << QStringList{"a.bmp"} << true << 1 << "" << 1;
    QTest::newRow("no display") << QStringList{} << false << 1 << "" << 1;
    QTest::newRow("unknown option") << QStringList{"-x.bmp"} << false << 2 << "" << 2;
  }

  void programWithoutDisplay() {
    QFETCH(QStringList, args);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(int, errLines);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) environment.remove(name);
    environment.insert("QT_QPA_PLATFORM", "");
    if (display) environment.insert("DISPLAY", UnreachableDisplay());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(PIXOLO_PATH, args);
    QVERIFY(program.waitForFinished(30000));
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    // It ends by itself, never by a signal.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(errors));
    QVERIFY2(out.isEmpty() ? output.isEmpty() : output.startsWith(out),
             qPrintable(QStringLiteral("[%1] [%2]").arg(output, errors)));
    QCOMPARE(errors.count('\n'), errLines);
    QVERIFY(errors.isEmpty() || errors.endsWith('\n'));
    if (exitCode == 1) QVERIFY2(errors.startsWith("pixolo: cannot open a display: "), qPrintable(errors));
    if (exitCode == 1 && display) QVERIFY2(errors.contains(UnreachableDisplay()), qPrintable(errors));
  }
};

int main(int argc, char** argv) { return pixolo::test::RunDialogTests<MainDialogCommandLineTest>(argc, argv); }

#include "main_dialog_command_line_test.moc"
