// The dialog's batch: its outcomes and message boxes, what the user does
// while it runs, its progress, the outputs it names and refuses, and the
// exit button.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "outputs/page_image_writer.h"
#include "tests/ui/dialog_test_support.h"

using pixolo::test::MessageBoxAnswerer;
using pixolo::test::PreviewFileSizeField;
using pixolo::test::PreviewIsBlack;
using pixolo::test::PumpHook;
using pixolo::test::QuitCounter;

class MainDialogBatchTest : public pixolo::test::MainDialogFixture {
  Q_OBJECT

 private slots:
  // A dropped name with blanks at its end reads the file without them, and
  // its outputs are named after that file.
  void trailingBlanksAreNotPartOfTheOutputNames() {
    const QString path = WriteBmp("pic.bmp", 64, 48, {255, 255, 255});
    Drop({path + QStringLiteral("  ")});
    QCOMPARE(FileListPaths(), QStringList{path + QStringLiteral("  ")});
    MessageBoxAnswerer answerer;
    Control<QPushButton>(1002)->click();
    QCOMPARE(answerer.texts, QStringList{"終了しました"});
    const QString base = path.chopped(4);
    QCOMPARE(FileSize(base + ".S60"), qint64(pixolo::kPageImageSize));
    QCOMPARE(FileSize(base + ".S61"), qint64(pixolo::kPageImageSize));
    QCOMPARE(QDir(QString::fromStdString(dir_->path().string())).entryList(QDir::Files),
             QStringList({"pic.bmp", "pic.S60", "pic.S61"}));
  }

  // A list whose outputs would replace one of its files, or whose files
  // would write one output twice, is refused in a message box naming them
  // before anything is converted.
  void outputsThatWouldReplaceAFileAreRefused() {
    const QString self = WriteBmp("pic.S60", 64, 48, {255, 255, 255});
    const QString lower = WriteBmp("a.bmp", 64, 48, {0, 0, 0});
    const QString upper = WriteBmp("a.BMP", 64, 48, {0, 0, 0});
    const QByteArray before = ReadAll(self);
    const QStringList files =
        QDir(QString::fromStdString(dir_->path().string())).entryList(QDir::Files);
    MessageBoxAnswerer answerer;
    Drop({self});
    Control<QPushButton>(1002)->click();
    Drop({lower, upper});
    Control<QPushButton>(1002)->click();
    QCOMPARE(answerer.texts,
             QStringList({QStringLiteral("'%1' would write over itself").arg(self),
                          QStringLiteral("'%1' and '%2' would both write '%3'")
                              .arg(lower, upper, lower.chopped(4) + ".S60")}));
    QCOMPARE(ReadAll(self), before);
    QCOMPARE(QDir(QString::fromStdString(dir_->path().string())).entryList(QDir::Files), files);
  }

  // Under 収める a photo's outputs take its name without the extension, so
  // photo.jpg and photo.png collide: the box names both and the output, and
  // nothing is converted, not even the file before them.
  void picturesOfOneNameAreRefusedUnderFit() {
    const QString first = WriteBmp("first.bmp", 64, 48, {255, 255, 255});
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString jpeg = QString::fromStdString(dir_->File("photo.jpg"));
    const QString png = QString::fromStdString(dir_->File("photo.png"));
    QVERIFY(picture.save(jpeg, "jpg"));
    QVERIFY(picture.save(png, "png"));
    const QStringList files = QDir(QString::fromStdString(dir_->path().string())).entryList(QDir::Files);
    Click(1022);
    Drop({first, jpeg, png});
    MessageBoxAnswerer answerer;
    Control<QPushButton>(1002)->click();
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("'%1' and '%2' would both write '%3'")
                                             .arg(jpeg, png, jpeg.chopped(4) + ".S60")});
    QCOMPARE(QDir(QString::fromStdString(dir_->path().string())).entryList(QDir::Files), files);
    // Apart, both are converted.
    Drop({first, jpeg});
    Control<QPushButton>(1002)->click();
    QCOMPARE(answerer.texts.last(), QStringLiteral("終了しました"));
    QVERIFY(QFile::exists(jpeg.chopped(4) + ".S60"));
  }

  void batchOutcomes_data() {
    QTest::addColumn<QStringList>("kinds");  // "good", "wide" (600 dots) or "text"
    QTest::addColumn<QString>("during");     // what the user does during the batch
    QTest::addColumn<int>("atFile");         // in the pump after this file; kEveryPump
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("lastConverted");  // the file the preview shows, -1: black
    QTest::addColumn<int>("result");         // -1: the dialog stays open
    QTest::addColumn<int>("written");        // files with page images, from the first

    const QStringList three = {"good", "good", "good"};
    const QStringList five = {"good", "good", "good", "good", "good"};
    QTest::newRow("empty list") << QStringList{} << "" << 0 << "ファイルを指定して下さい" << -1 << -1 << 0;
    QTest::newRow("three good files") << three << "" << 0 << "終了しました" << 2 << -1 << 3;
    QTest::newRow("second file too wide") << QStringList{"good", "wide", "good"} << "" << 0
                                          << "横幅が５１２を超えています" << -1 << -1 << 1;
    QTest::newRow("first file not a bitmap") << QStringList{"text", "good"} << "" << 0
                                             << "ＢＭＰファイルを指定して下さい" << -1 << -1 << 0;
    QTest::newRow("exit during five files") << five << "exit" << 0 << "停止しました" << 0
                                            << int(QDialog::Accepted) << 1;
    QTest::newRow("close during five files") << five << "close" << 0 << "停止しました" << 0
                                             << int(QDialog::Rejected) << 1;
    QTest::newRow("close during the last file") << five << "close" << 4 << "終了しました" << 4
                                                << int(QDialog::Rejected) << 5;
    QTest::newRow("exit during the last file") << five << "exit" << 4 << "終了しました" << 4
                                               << int(QDialog::Accepted) << 5;
    QTest::newRow("escape finishes the batch first") << five << "escape" << 0 << "終了しました" << 4
                                                     << int(QDialog::Rejected) << 5;
    QTest::newRow("second convert click") << three << "convert" << 0 << "終了しました" << 2 << -1 << 3;
    QTest::newRow("convert clicked after every file") << five << "convert" << kEveryPump
                                                      << "終了しました" << 4 << -1 << 5;
    QTest::newRow("quit request") << five << "quit" << 0 << "終了しました" << 4 << -1 << 5;
    QTest::newRow("drop during the batch") << three << "drop" << 0 << "終了しました" << 2 << -1 << 3;
  }

  void batchOutcomes() {
    QFETCH(QStringList, kinds);
    QFETCH(QString, during);
    QFETCH(int, atFile);
    QFETCH(QString, message);
    QFETCH(int, lastConverted);
    QFETCH(int, result);
    QFETCH(int, written);

    QStringList files;
    for (int i = 0; i < kinds.size(); ++i) {
      const QString name = QStringLiteral("pic%1").arg(i);
      if (kinds[i] == "text") {
        files << QString::fromStdString(dir_->File((name + ".txt").toStdString()));
        pixolo::test::WriteBytes(files.last().toStdString(), {'x'});
      } else {
        files << WriteBmp(name + ".bmp", kinds[i] == "wide" ? 600 : 16 + 8 * i, 24,
                          {uint8_t(40 * i), 255, 0});
      }
    }
    if (!files.isEmpty()) Drop(files);
    const QStringList listed = ListedPaths();

    auto* convert = Control<QPushButton>(1002);
    std::function<void()> action;
    if (during == "exit") action = [this] { Control<QPushButton>(1003)->click(); };
    if (during == "close") action = [this] { dialog_->close(); };
    if (during == "escape") action = [this] { QTest::keyClick(dialog_.get(), Qt::Key_Escape); };
    if (during == "convert") action = [convert] { convert->click(); };
    if (during == "quit") {
      action = [] {
        QCoreApplication::quit();
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
      };
    }
    if (during == "drop") action = [this] { Drop({WriteBmp("late.bmp", 64, 48, {0, 0, 0})}); };
    int actions = 0;
    PumpHook hook(*dialog_, files, [&](int written) {
      if (action && (atFile == kEveryPump || (written == atFile + 1 && actions == 0))) {
        ++actions;
        action();
      }
    });

    QuitCounter quits(*dialog_);
    MessageBoxAnswerer answerer;
    convert->click();
    // One pump after every written file; the action ran where it was meant to.
    QCOMPARE(hook.runs, written);
    if (action) QCOMPARE(actions, atFile == kEveryPump ? written : 1);

    QCOMPARE(answerer.texts, QStringList{message});
    QCOMPARE(answerer.captions, QStringList{QCoreApplication::applicationName()});
    QVERIFY(answerer.onlyOk);
    QVERIFY(!dialog_->busy());
    QCOMPARE(dialog_->converter().pool().count(), 0);
    QCOMPARE(ListedPaths(), listed);
    if (lastConverted < 0) {
      QVERIFY(PreviewIsBlack(*dialog_));
    } else {
      QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[lastConverted])));
    }
    if (result < 0) {
      QVERIFY(dialog_->isVisible());
    } else {
      QVERIFY(!dialog_->isVisible());
      QCOMPARE(dialog_->result(), result);
    }
    // Interlaced page images beside each source up to the last one written,
    // and no check bitmaps while "しない" is checked.
    for (int i = 0; i < files.size(); ++i) {
      const QString base = files[i].chopped(4);
      for (const QString& page : {base + ".S60", base + ".S61"}) {
        QVERIFY2(QFileInfo::exists(page) == (i < written), qPrintable(page));
        if (i < written) QCOMPARE(FileSize(page), qint64(pixolo::kPageImageSize));
      }
    }
    QCOMPARE(QDir(QString::fromStdString(dir_->path().string())).entryList({"TEST_*"}), QStringList{});
    // A quit request waits for the main loop: posted again after the batch.
    QCoreApplication::processEvents();
    QCOMPARE(quits.duringBatch, 0);
    QCOMPARE(quits.afterBatch, during == "quit" ? 1 : 0);
  }

  void optionChangeDuringBatchAppliesToLaterFiles_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("interlace off") << 1005;
    QTest::newRow("force white") << 1007;
  }

  // The option is clicked in the pump after the second of four black
  // pictures. Black pictures get an all-black palette, or with white forced
  // (black, black, black, white), whose last entry is stored as 0x77 0x07 at
  // the end of the page image.
  void optionChangeDuringBatchAppliesToLaterFiles() {
    QFETCH(int, button);
    QStringList files;
    for (int i = 0; i < 4; ++i) files << WriteBmp(QStringLiteral("black%1.bmp").arg(i), 16 + 8 * i, 24, {0, 0, 0});
    Drop(files);

    uint32_t previewAfterClick = 0;
    int poolAfterClick = -1;
    int clicks = 0;
    PumpHook hook(*dialog_, files, [&](int written) {
      if (written != 2 || clicks++ > 0) return;
      Click(button);
      previewAfterClick = PreviewFileSizeField(*dialog_);
      poolAfterClick = dialog_->converter().pool().count();
    });
    MessageBoxAnswerer answerer;
    Control<QPushButton>(1002)->click();

    QCOMPARE(answerer.texts, QStringList{"終了しました"});
    QCOMPARE(clicks, 1);
    QVERIFY(Control<QRadioButton>(button)->isChecked());
    if (button == 1005) QCOMPARE(dialog_->settings().interlace, false);
    if (button == 1007) QCOMPARE(dialog_->settings().forceWhite, true);
    // The click converted file 0 again for the preview and released its block;
    // the batch then went on and the preview shows its last file.
    QCOMPARE(previewAfterClick, uint32_t(FileSize(files[0])));
    QCOMPARE(poolAfterClick, 0);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[3])));
    QCOMPARE(dialog_->converter().pool().count(), 0);

    for (int i = 0; i < files.size(); ++i) {
      const bool changed = i >= 2;
      const QString base = files[i].chopped(4);
      const std::vector<uint8_t> page = pixolo::test::ReadBytes((base + ".S60").toStdString());
      QCOMPARE(page.size(), std::size_t(pixolo::kPageImageSize));
      const bool interlaced = QFileInfo::exists(base + ".S61");
      const bool whiteLast = page[page.size() - 2] == 0x77 && page[page.size() - 1] == 0x07;
      QVERIFY2(interlaced == (button == 1005 ? !changed : true), qPrintable(base));
      QVERIFY2(whiteLast == (button == 1007 && changed), qPrintable(base));
      QVERIFY(std::all_of(page.end() - 8, page.end() - 2, [](uint8_t b) { return b == 0; }));
    }
  }

  void batchShowsProgress() {
    QStringList files;
    for (int i = 0; i < 3; ++i) files << WriteBmp(QStringLiteral("p%1.bmp").arg(i), 16 + 8 * i, 24, {0, 255, 0});
    Drop(files);
    QStringList titles;
    QList<int> cursors;
    PumpHook hook(*dialog_, files, [&](int) {
      titles << dialog_->windowTitle();
      cursors << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
    });
    MessageBoxAnswerer answerer;
    Control<QPushButton>(1002)->click();
    QCOMPARE(titles, QStringList({"Pixolo — 1 / 3", "Pixolo — 2 / 3", "Pixolo — 3 / 3"}));
    QCOMPARE(cursors, QList<int>({Qt::BusyCursor, Qt::BusyCursor, Qt::BusyCursor}));
    // Both are back before the message box comes up.
    QCOMPARE(answerer.texts, QStringList{"終了しました"});
    QCOMPARE(answerer.dialogTitles, QStringList{"Pixolo"});
    QCOMPARE(answerer.overriddenCursors, 0);
    QCOMPARE(dialog_->windowTitle(), QStringLiteral("Pixolo"));
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void exitWhileIdleClosesAtOnce() {
    MessageBoxAnswerer answerer;
    Click(1003);
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(dialog_->result(), int(QDialog::Accepted));
    QCoreApplication::processEvents();
    QVERIFY(answerer.texts.isEmpty());
  }
};

int main(int argc, char** argv) { return pixolo::test::RunDialogTests<MainDialogBatchTest>(argc, argv); }

#include "main_dialog_batch_test.moc"
