// The dialog's program and its command line: the options read, the files
// named filling the list, and a start without a display.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QtTest>
#include <string>
#include <vector>

#include "tests/ui/dialog_test_support.h"
#include "ui/command_line.h"
#include "ui/converter_app.h"

using pixolo::test::MessageBoxAnswerer;
using pixolo::test::PreviewFileSizeField;
using pixolo::test::UnreachableDisplay;

class MainDialogCommandLineTest : public pixolo::test::MainDialogFixture {
  Q_OBJECT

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
