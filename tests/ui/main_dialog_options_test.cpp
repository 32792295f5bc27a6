// The dialog's options and its preview: each button's setting, the colour
// count typed or chosen, the check bitmap's pair, the resize modes, and the
// preview drawn in its frame.
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "outputs/page_image_writer.h"
#include "tests/ui/dialog_test_support.h"

using pixolo::test::At;
using pixolo::test::MessageBoxAnswerer;
using pixolo::test::PreviewAt;
using pixolo::test::PreviewIsBlack;
using pixolo::test::PreviewTopLeft;

class MainDialogOptionsTest : public pixolo::test::MainDialogFixture {
  Q_OBJECT

 private slots:
  // 収める brings a PNG to the screen in the preview, centred, 埋める fills
  // it, and しない refuses it with the bitmap-only message as ever.
  void fitPreviewsAPicture() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    const QString png = QString::fromStdString(dir_->File("red.png"));
    QVERIFY(picture.save(png, "png"));
    Drop({png});
    QVERIFY(PreviewIsBlack(*dialog_));

    Click(1022);
    WaitForPreview();
    QVERIFY(dialog_->resizeMode() == pixolo::ResizeMode::kFit);
    QCOMPARE(dialog_->converter().results().width(), 512);
    QCOMPARE(dialog_->converter().results().height(), 384);
    // 20 black rows above the picture and 20 below it, whatever the interlace.
    const auto centred = [this] {
      QCOMPARE(PreviewAt(*dialog_, 0, 19), QColor(0, 0, 0));
      QCOMPARE(PreviewAt(*dialog_, 0, 20), QColor(255, 0, 0));
      QCOMPARE(PreviewAt(*dialog_, 511, 403), QColor(255, 0, 0));
      QCOMPARE(PreviewAt(*dialog_, 511, 404), QColor(0, 0, 0));
    };
    centred();
    QCOMPARE(dialog_->converter().pool().count(), 0);
    // Without interlace the lines are half as many.
    Click(1005);
    WaitForPreview();
    QCOMPARE(dialog_->converter().results().height(), 192);
    centred();
    Click(1004);

    Click(1023);
    WaitForPreview();
    QCOMPARE(dialog_->converter().results().height(), 424);
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 0, 0));

    Click(1021);
    QVERIFY(PreviewIsBlack(*dialog_));
    MessageBoxAnswerer answerer;
    dialog_->ConvertAll();
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("ＢＭＰファイルを指定して下さい")});

    Click(1022);
    dialog_->ConvertAll();
    QCOMPARE(answerer.texts.last(), QStringLiteral("終了しました"));
    QVERIFY(QFileInfo::exists(QString::fromStdString(dir_->File("red.S60"))));
    QVERIFY(QFileInfo::exists(QString::fromStdString(dir_->File("red.S61"))));
  }

  void dialogAfterADropLooksRight() {
    dialog_->resize(dialog_->defaultSize());
    DropColourfulPicture();
    const QImage window = dialog_->grab().toImage();
    // The picture sits in the top-left part of the frame, which is black
    // elsewhere.
    const QRect frame = Control<QWidget>(1001)->geometry();
    QVERIFY(At(window, frame.topLeft() + QPoint(4, 4)) != QColor(0, 0, 0));
    QCOMPARE(At(window, frame.bottomRight() - QPoint(4, 4)), QColor(0, 0, 0));
  }

  void previewIsStretchedTopRowFirst() {
    // The stored rows run bottom-up: the last stored row is the top line.
    auto& bitmap = pixolo::test::ConverterPlanes::previewBitmap(dialog_->converter().results());
    for (int row = 0; row < pixolo::kPlaneHeight; ++row) {
      for (int x = 0; x < pixolo::kPlaneWidth; ++x) {
        uint8_t* dot = bitmap.data() + pixolo::kBitmapHeaderSize + row * pixolo::kPreviewRowBytes + 3 * x;
        const bool top = row == pixolo::kPlaneHeight - 1;
        const bool right = x == pixolo::kPlaneWidth - 1;
        dot[0] = top ? 0 : 255;                 // blue
        dot[1] = right && !top ? 255 : 0;       // green
        dot[2] = top ? 255 : 0;                 // red
      }
    }
    dialog_->DrawPreview();
    QWidget* frame = Control<QWidget>(1001);
    const QImage shown = frame->grab().toImage();
    QCOMPARE(shown.size(), frame->size());
    QCOMPARE(shown.pixelColor(0, 0), QColor(255, 0, 0));
    QCOMPARE(shown.pixelColor(shown.width() - 1, 0), QColor(255, 0, 0));
    QCOMPARE(shown.pixelColor(0, shown.height() - 1), QColor(0, 0, 255));
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0, 0, 255));
    QCOMPARE(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(0, 255, 255));
  }

  void optionButtonsSetTheirSettings() {
    // Before any drop an option change converts an empty name: still black.
    Click(1005);
    QCOMPARE(dialog_->settings().interlace, false);
    QVERIFY(PreviewIsBlack(*dialog_));

    using S = pixolo::ConversionSettings;
    using pixolo::PaletteMode;
    struct Case {
      int id;
      bool (*set)(const S& settings);  // whether the button's setting holds
    };
    const Case cases[] = {
        {1004, [](const S& s) { return s.interlace; }},
        {1005, [](const S& s) { return !s.interlace; }},
        {1007, [](const S& s) { return s.forceWhite; }},
        {1006, [](const S& s) { return !s.forceWhite; }},
        {1009, [](const S& s) { return s.intermediateColours; }},
        {1008, [](const S& s) { return !s.intermediateColours; }},
        {1011, [](const S& s) { return s.tiles; }},
        {1010, [](const S& s) { return !s.tiles; }},
        {1013, [](const S& s) { return !s.colourZeroBlack; }},
        {1012, [](const S& s) { return s.colourZeroBlack; }},
        {1016, [](const S& s) { return s.paletteMode == PaletteMode::kB; }},
        {1017, [](const S& s) { return s.paletteMode == PaletteMode::kC; }},
        {1018, [](const S& s) { return s.paletteMode == PaletteMode::kD; }},
        // E turns intermediate colours on; they may be turned off again.
        {1024, [](const S& s) { return s.paletteMode == PaletteMode::kE && s.intermediateColours; }},
        {1008, [](const S& s) { return s.paletteMode == PaletteMode::kE && !s.intermediateColours; }},
        {1015, [](const S& s) { return s.paletteMode == PaletteMode::kA; }},
    };
    Drop({WriteBmp("pic.bmp", 64, 48, {255, 255, 255})});
    for (const Case& c : cases) {
      BlackOutPreview();
      Click(c.id);
      QVERIFY2(c.set(dialog_->settings()), qPrintable(QString::number(c.id)));
      QVERIFY(Control<QRadioButton>(c.id)->isChecked());
      // Every change converts file 0 again.
      QVERIFY2(!PreviewIsBlack(*dialog_), qPrintable(QString::number(c.id)));
      QCOMPARE(dialog_->converter().pool().count(), 0);
    }
  }

  void clickOnTheCheckedButtonConvertsAgain() {
    Drop({WriteBmp("pic.bmp", 64, 48, {255, 255, 255})});
    BlackOutPreview();
    QVERIFY(Control<QRadioButton>(1004)->isChecked());
    Click(1004);
    QVERIFY(Control<QRadioButton>(1004)->isChecked());
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 255, 255));
  }

  void typedColourCountIsReadLikeAtoi() {
    Drop({WriteBmp("pic.bmp", 64, 48, {255, 255, 255})});
    QLineEdit* edit = Control<QComboBox>(1014)->lineEdit();
    struct Step {
      bool clearFirst;
      const char* keys;
      int32_t count;   // colourCount afterwards
      bool refreshed;  // the preview was converted again
      bool marked;     // the field shows that its text is not the count in force
    };
    const Step steps[] = {
        {true, "", 4, false, true},    {false, "2", 2, true, false}, {false, "0", 2, false, true},
        {true, "3abc", 3, true, true}, {true, " 5", 5, true, false}, {true, "1", 5, false, true},
        {false, "7", 5, false, true},  {true, "-3", 5, false, true}, {true, "", 5, false, true},
        {true, "16", 16, true, false},
    };
    const QColor normalText = edit->palette().color(QPalette::Text);
    for (const Step& step : steps) {
      const QString where = QStringLiteral("after \"%1\"").arg(edit->text() + step.keys);
      if (step.clearFirst) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
      }
      BlackOutPreview();
      QTest::keyClicks(edit, step.keys);
      QVERIFY2(dialog_->settings().colourCount == step.count, qPrintable(where));
      QVERIFY2(PreviewIsBlack(*dialog_) != step.refreshed, qPrintable(where));
      // Marked: another text colour, and a tooltip naming the count in
      // force; the field keeps its name.
      const QString inForce = QStringLiteral("使用色数は %1 です（2〜16 の数を入力して下さい）").arg(step.count);
      QVERIFY2((edit->palette().color(QPalette::Text) != normalText) == step.marked, qPrintable(where));
      QVERIFY2(edit->toolTip() == (step.marked ? inForce : QString()), qPrintable(where + edit->toolTip()));
      QVERIFY2(edit->accessibleDescription() == edit->toolTip(), qPrintable(where));
      QCOMPARE(edit->accessibleName(), Control<QComboBox>(1014)->accessibleName());
    }
    // The field keeps what was typed.
    QCOMPARE(edit->text(), QStringLiteral("16"));
  }

  void listChoiceSetsColourCount() {
    auto* combo = Control<QComboBox>(1014);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(combo->lineEdit(), "9");
    QCOMPARE(dialog_->settings().colourCount, 9);
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(dialog_->settings().colourCount, 3);
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(dialog_->settings().colourCount, 2);
    QCOMPARE(combo->currentText(), QStringLiteral("2"));
    // The list reaches 16, and a choice from it is the count in force.
    QTest::keyClicks(combo->lineEdit(), "0");
    QVERIFY(!combo->lineEdit()->toolTip().isEmpty());
    combo->setCurrentIndex(0);
    for (int i = 0; i < 14; ++i) QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QStringLiteral("16"));
    QCOMPARE(dialog_->settings().colourCount, 16);
    QVERIFY(combo->lineEdit()->toolTip().isEmpty());
  }

  void checkBitmapPairIsExclusiveAndChangesNoSetting() {
    Drop({WriteBmp("pic.bmp", 64, 48, {255, 255, 255})});
    const pixolo::ConversionSettings before = dialog_->settings();
    BlackOutPreview();
    Click(1020);
    QVERIFY(Control<QRadioButton>(1020)->isChecked());
    QVERIFY(!Control<QRadioButton>(1019)->isChecked());
    Click(1019);
    QVERIFY(Control<QRadioButton>(1019)->isChecked());
    QVERIFY(!Control<QRadioButton>(1020)->isChecked());
    // No option of the conversion, and no preview refresh.
    QVERIFY(before == dialog_->settings());
    QVERIFY(PreviewIsBlack(*dialog_));

    // The batch writes the check bitmap only while "する" is checked.
    const QString check = QString::fromStdString(dir_->File("TEST_pic.bmp"));
    MessageBoxAnswerer answerer;
    Control<QPushButton>(1002)->click();
    QVERIFY(!QFileInfo::exists(check));
    Click(1020);
    Control<QPushButton>(1002)->click();
    QVERIFY(QFileInfo::exists(check));
    // 64 x 48 dots of 3 bytes after the 54-byte header.
    QCOMPARE(FileSize(check), qint64(54 + 64 * 48 * 3));
    QCOMPARE(answerer.texts, QStringList({"終了しました", "終了しました"}));
  }
};

int main(int argc, char** argv) { return pixolo::test::RunDialogTests<MainDialogOptionsTest>(argc, argv); }

#include "main_dialog_options_test.moc"
