// What the tests of the dialog share: the dialog opened afresh for each test
// function in a scratch folder, and driven as a user would (drops of real URL
// lists, clicks, typed text, message boxes answered through their own OK
// button); what the preview holds; and the main function of each test
// program.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tests/test_support.h"
#include "ui/main_dialog.h"

namespace pixolo {
class ConverterApp;
}

namespace pixolo::test {

// Answers every message box that comes up by clicking its OK button, and
// remembers what it said.
class MessageBoxAnswerer : public QObject {
 public:
  MessageBoxAnswerer();
  QStringList texts;
  QStringList captions;
  bool onlyOk = true;
  // What the user saw while each box was up: the dialog's title, whether
  // the pointer was still overridden, and the box's font.
  QStringList dialogTitles;
  int overriddenCursors = 0;
  QList<QFont> fonts;

 private:
  void Answer();
  QTimer timer_;
};

// Counts the quit requests that reach the application and keeps them from
// ending anything.
class QuitCounter : public QObject {
 public:
  explicit QuitCounter(const MainDialog& dialog);
  ~QuitCounter() override;
  int duringBatch = 0;
  int afterBatch = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const MainDialog& dialog_;
};

// Runs a step in each of the batch's event pumps, which follow the files one
// by one; the step learns how many of the sources have their page image
// written so far, which tells which file the pump follows. Each pump handles
// the one call that was waiting when it started, and that call posts the
// next, so the step runs once in every pump.
class PumpHook : public QObject {
 public:
  PumpHook(const MainDialog& dialog, QStringList sources, std::function<void(int)> step);
  int runs = 0;

 private:
  void Post();
  void Run();
  int Written() const;

  const MainDialog& dialog_;
  QStringList sources_;
  std::function<void(int)> step_;
  bool batchSeen_ = false;
};

uint32_t PreviewFileSizeField(MainDialog& dialog);
bool PreviewIsBlack(MainDialog& dialog);
// The top-left dot of the preview picture, which is stored last.
QColor PreviewTopLeft(MainDialog& dialog);
// The preview's dot in column `x` of display row `row` (0 at the top).
QColor PreviewAt(MainDialog& dialog, int x, int row);

// The colour at a point of a grabbed window, given in the window's own
// (logical) pixels, whatever the screen's scale.
QColor At(const QImage& image, QPoint point);

// An X display that no server answers: :99, or the next number without a
// server socket when something runs there (xvfb-run starts at :99).
QString UnreachableDisplay();

QString Encoded(const std::string& bytes);

// The dialog, shown, and a scratch folder, both new for each test function
// and gone after it; each test class of the dialog derives from this.
class MainDialogFixture : public QObject {
  Q_OBJECT

 protected:
  static constexpr int kEveryPump = -1;
  // Room for a window manager's title bar and borders around the dialog.
  static constexpr int kFrameWidth = 16;
  static constexpr int kFrameHeight = 48;

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<MainDialog> dialog_;

  // A solid picture; its width makes its file size tell it apart.
  QString WriteBmp(const QString& name, int width, int height, Rgb colour);
  static qint64 FileSize(const QString& path);
  static QByteArray ReadAll(const QString& path);

  template <typename T>
  T* Control(int id) {
    T* control = dialog_->findChild<T*>(QStringLiteral("control%1").arg(id));
    if (control == nullptr) qFatal("control %d is missing", id);
    return control;
  }

  void Drop(const QStringList& paths);
  void DropUrls(const QList<QUrl>& urls);

  QStringList ListedPaths();
  QStringList FileListPaths();

  void Click(int id);

  // Where a look at the window is saved: the build folder, named after what
  // it shows, the language unless it is the program's own, and the screen,
  // e.g. dialog_smallest_1280x680_at_2x.png, dialog_opened_es_1280x1024_at_1x.png.
  QString GrabPath(const QString& what);

  // A colourful 320 x 200 picture and a second file, dropped.
  QStringList DropColourfulPicture();

  // Every control lies inside the dialog and clear of its neighbours, every
  // button and text has room for its whole text in width and height, and
  // each option's buttons lie inside their group box.
  void VerifyNothingClipped();

  // Blacks the preview out, so that a conversion afterwards shows.
  void BlackOutPreview();

  // Waits until the picture the preview imports has come and is shown.
  void WaitForPreview();

 private slots:
  void init();
  void cleanup();
};

// The application the tests run in, set up as the program sets up its own.
class DialogTestApplication {
 public:
  DialogTestApplication(int& argc, char** argv);
  ~DialogTestApplication();

 private:
  std::unique_ptr<ConverterApp> app_;
};

// The main function of a test program of the dialog: runs the test
// functions of `TestClass` that the command line names, or all of them.
template <typename TestClass>
int RunDialogTests(int argc, char** argv) {
  DialogTestApplication app(argc, argv);
  TestClass test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace pixolo::test
