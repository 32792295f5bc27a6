// The dialog driven as a user would: drops of real URL lists, clicks, typed
// text, message boxes answered through their own OK button.
#include <QButtonGroup>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QAccessible>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "files/scratch_pool.h"
#include "outputs/page_image_writer.h"
#include "resources/dialog_template.h"
#include "tests/test_support.h"
#include "ui/converter_app.h"
#include "ui/main_dialog.h"

using pixolo::MainDialog;
using pixolo::test::MakeBmp;
using pixolo::test::Rgb;
using pixolo::test::TempDir;

namespace {

// Answers every message box that comes up by clicking its OK button, and
// remembers what it said.
class MessageBoxAnswerer : public QObject {
 public:
  MessageBoxAnswerer() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { Answer(); });
    timer_.start();
  }
  QStringList texts;
  QStringList captions;
  bool onlyOk = true;

 private:
  void Answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    texts << box->text();
    captions << box->windowTitle();
    if (box->standardButtons() != QMessageBox::Ok) onlyOk = false;
    box->button(QMessageBox::Ok)->click();
  }
  QTimer timer_;
};

// Counts the quit requests that reach the application and keeps them from
// ending anything.
class QuitCounter : public QObject {
 public:
  explicit QuitCounter(const MainDialog& dialog) : dialog_(dialog) {
    qApp->installEventFilter(this);
  }
  ~QuitCounter() override { qApp->removeEventFilter(this); }
  int duringBatch = 0;
  int afterBatch = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Quit || watched != qApp) return false;
    ++(dialog_.busy() ? duringBatch : afterBatch);
    return true;
  }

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
  PumpHook(const MainDialog& dialog, QStringList sources, std::function<void(int)> step)
      : dialog_(dialog), sources_(std::move(sources)), step_(std::move(step)) {
    Post();
  }
  int runs = 0;

 private:
  void Post() { QMetaObject::invokeMethod(this, [this] { Run(); }, Qt::QueuedConnection); }
  void Run() {
    if (dialog_.busy()) {
      batchSeen_ = true;
      ++runs;
      step_(Written());
    } else if (batchSeen_) {
      return;  // the batch is over
    }
    Post();
  }
  int Written() const {
    int n = 0;
    while (n < sources_.size() && QFileInfo::exists(sources_[n].chopped(4) + ".S60")) ++n;
    return n;
  }

  const MainDialog& dialog_;
  QStringList sources_;
  std::function<void(int)> step_;
  bool batchSeen_ = false;
};

uint32_t PreviewFileSizeField(MainDialog& dialog) {
  const auto& bitmap = dialog.converter().previewBitmap;
  return static_cast<uint32_t>(bitmap[2] | bitmap[3] << 8 | bitmap[4] << 16 | bitmap[5] << 24);
}

bool PreviewIsBlack(MainDialog& dialog) {
  const auto& bitmap = dialog.converter().previewBitmap;
  return std::all_of(bitmap.begin(), bitmap.end(), [](uint8_t b) { return b == 0; });
}

// The top-left dot of the preview picture, which is stored last.
QColor PreviewTopLeft(MainDialog& dialog) {
  const uint8_t* dot = dialog.converter().previewBitmap.data() + pixolo::kBitmapHeaderSize +
                       (pixolo::kPlaneHeight - 1) * pixolo::kPreviewRowBytes;
  return QColor(dot[2], dot[1], dot[0]);
}

QString Encoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

}  // namespace

class MainDialogTest : public QObject {
  Q_OBJECT

 private:
  static constexpr int kEveryPump = -1;

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<MainDialog> dialog_;

  // A solid picture; its width makes its file size tell it apart.
  QString WriteBmp(const QString& name, int width, int height, Rgb colour) {
    const std::string path = dir_->File(name.toStdString());
    pixolo::test::WriteBytes(path, MakeBmp(width, height, [&](int, int) { return colour; }));
    return QString::fromStdString(path);
  }
  static qint64 FileSize(const QString& path) { return QFileInfo(path).size(); }

  template <typename T>
  T* Control(int id) {
    T* control = dialog_->findChild<T*>(QStringLiteral("control%1").arg(id));
    if (control == nullptr) qFatal("control %d is missing", id);
    return control;
  }

  void Drop(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    DropUrls(urls);
  }
  void DropUrls(const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = Control<QWidget>(1001)->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog_.get(), &drop);
  }

  QStringList ListedPaths() {
    QStringList listed;
    auto* list = Control<QListWidget>(1000);
    for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    return listed;
  }
  QStringList FileListPaths() {
    QStringList paths;
    for (int i = 0; i < dialog_->fileList().count(); ++i) paths << Encoded(dialog_->fileList().Entry(i));
    return paths;
  }

  void Click(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }

 private slots:
  void init() {
    dir_ = std::make_unique<TempDir>();
    dialog_ = std::make_unique<MainDialog>();
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
  }
  void cleanup() {
    dialog_.reset();
    dir_.reset();
  }

  void opensWithTheTemplateControlsAndStartStates() {
    QCOMPARE(dialog_->windowTitle(), QStringLiteral("Pixolo"));
    QVERIFY(dialog_->isModal());
    QCOMPARE(QCoreApplication::organizationName(),
             QString::fromUtf8(pixolo::ConverterApp::kOrganisation));

    const QList<int> checkedAtStart = {1004, 1006, 1008, 1010, 1012, 1015, 1019, 1021};
    for (const auto& control : pixolo::resources::kDialogControls) {
      if (control.id == pixolo::resources::kNoId) continue;
      QWidget* widget = Control<QWidget>(control.id);
      QVERIFY(widget->isVisible());
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QCOMPARE(button->text(), QString::fromUtf8(control.text));
        QCOMPARE(button->accessibleName().isEmpty() ? button->text() : button->accessibleName(),
                 button->text());
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
          QCOMPARE(radio->isChecked(), checkedAtStart.contains(control.id));
          QVERIFY(radio->group() != nullptr && radio->group()->exclusive());
        }
      }
    }
    // Each group box carries its title, and the two texts are there.
    QStringList titles;
    for (auto* box : dialog_->findChildren<QGroupBox*>()) titles << box->title();
    QStringList labels;
    for (auto* label : dialog_->findChildren<QLabel*>()) labels << label->text();
    for (const auto& control : pixolo::resources::kDialogControls) {
      const QString text = QString::fromUtf8(control.text);
      if (control.kind == pixolo::resources::ControlKind::GroupBox) QVERIFY(titles.contains(text));
      if (control.kind == pixolo::resources::ControlKind::Text) QVERIFY(labels.contains(text));
    }

    auto* combo = Control<QComboBox>(1014);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("2"));
    QCOMPARE(combo->itemText(2), QStringLiteral("4"));
    QCOMPARE(combo->currentText(), QStringLiteral("4"));
    QCOMPARE(Control<QListWidget>(1000)->count(), 0);
    QVERIFY(PreviewIsBlack(*dialog_));

    const pixolo::ConversionSettings& s = dialog_->settings();
    QCOMPARE(s.interlace, 1);
    QCOMPARE(s.colourCount, 4);
    QCOMPARE(s.colourZeroBlack, 1);
    QCOMPARE(s.forceWhite, 0);
    QCOMPARE(s.intermediateColours, 0);
    QCOMPARE(s.tiles, 0);
    QCOMPARE(s.paletteMode, 0);
    QVERIFY(dialog_->resizeMode() == pixolo::ResizeMode::kNone);
  }

  // The resize group is a row of its own below every other control, and
  // assistive tools read its title and its buttons' texts.
  void resizeGroupSitsBelowTheOtherControls() {
    auto* resizeBox = qobject_cast<QGroupBox*>(Control<QRadioButton>(1021)->parentWidget());
    QVERIFY(resizeBox != nullptr);
    QCOMPARE(resizeBox->title(), QStringLiteral("サイズ調整"));
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(resizeBox);
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("サイズ調整"));
    const QStringList labels = {QStringLiteral("しない"), QStringLiteral("収める"),
                                QStringLiteral("埋める")};
    for (int i = 0; i < 3; ++i) {
      auto* button = Control<QRadioButton>(1021 + i);
      QCOMPARE(button->parentWidget(), resizeBox);
      QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), labels[i]);
    }
    for (QWidget* widget : dialog_->findChildren<QWidget*>()) {
      if (widget->parentWidget() != dialog_.get() || widget == resizeBox || !widget->isVisible()) {
        continue;
      }
      QVERIFY2(widget->geometry().bottom() < resizeBox->geometry().top(),
               qPrintable(widget->objectName()));
    }
  }

  // 収める brings a PNG to the screen in the preview, 埋める fills it, and
  // しない refuses it with the bitmap-only message as ever.
  void fitPreviewsAPicture() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    const QString png = QString::fromStdString(dir_->File("red.png"));
    QVERIFY(picture.save(png, "png"));
    Drop({png});
    QVERIFY(PreviewIsBlack(*dialog_));

    Click(1022);
    QVERIFY(dialog_->resizeMode() == pixolo::ResizeMode::kFit);
    QCOMPARE(dialog_->converter().width, 512);
    QCOMPARE(dialog_->converter().height, 384);
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 0, 0));
    QCOMPARE(dialog_->pool().count(), 0);
    // Without interlace the lines are half as many.
    Click(1005);
    QCOMPARE(dialog_->converter().height, 192);
    Click(1004);

    Click(1023);
    QCOMPARE(dialog_->converter().height, 424);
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

  void layoutFitsTheScreenAndClipsNoText() {
    // The whole window, with a generous allowance for the title bar and
    // frame, fits a 1280 x 1024 screen.
    QVERIFY2(dialog_->width() + 16 <= 1280 && dialog_->height() + 48 <= 1024,
             qPrintable(QStringLiteral("%1 x %2").arg(dialog_->width()).arg(dialog_->height())));
    // Template proportions: 351 x 500 dialog units, the preview frame 310 x 298.
    const QRect frame = Control<QWidget>(1001)->geometry();
    QVERIFY(frame.width() > dialog_->width() * 3 / 4);
    QVERIFY(frame.height() > dialog_->height() / 2);

    for (QWidget* widget : dialog_->findChildren<QWidget*>()) {
      if (!widget->isVisible() || widget->isWindow()) continue;
      const QRect inDialog(widget->mapTo(dialog_.get(), QPoint(0, 0)), widget->size());
      QVERIFY2(dialog_->rect().contains(inDialog), qPrintable(widget->objectName()));
      // Buttons and texts have room for their whole text.
      if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)) {
        QVERIFY2(widget->sizeHint().width() <= widget->width(),
                 qPrintable(widget->objectName() + widget->property("text").toString() + QString(" %1 > %2").arg(widget->sizeHint().width()).arg(widget->width())));
      }
      if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->title()) + 8 <= box->width(),
                 qPrintable(box->title()));
        for (QWidget* child : box->findChildren<QRadioButton*>()) {
          QVERIFY(box->rect().contains(child->geometry()));
        }
      }
    }
  }

  void dropListsThreeFilesInOrderAndPreviewsTheFirst() {
    const QStringList files = {WriteBmp("c-first.bmp", 64, 48, {255, 255, 255}),
                               WriteBmp("a-second.bmp", 72, 48, {255, 0, 0}),
                               WriteBmp("b-third.bmp", 80, 48, {0, 0, 255})};
    Drop(files);
    QCOMPARE(ListedPaths(), files);
    QCOMPARE(FileListPaths(), files);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[0])));
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 255, 255));
    // The frame shows it: white at the top left, black beyond the picture.
    const QImage shown = Control<QWidget>(1001)->grab().toImage();
    QCOMPARE(shown.pixelColor(2, 2), QColor(255, 255, 255));
    QCOMPARE(shown.pixelColor(shown.width() - 3, shown.height() - 3), QColor(0, 0, 0));
    QCOMPARE(dialog_->pool().count(), 0);
  }

  void secondDropReplacesTheList() {
    Drop({WriteBmp("one.bmp", 64, 48, {255, 255, 255}), WriteBmp("two.bmp", 72, 48, {0, 0, 0}),
          WriteBmp("three.bmp", 80, 48, {0, 0, 0})});
    const QStringList second = {WriteBmp("four.bmp", 88, 48, {255, 0, 0}),
                                WriteBmp("five.bmp", 96, 48, {0, 0, 0})};
    Drop(second);
    QCOMPARE(ListedPaths(), second);
    QCOMPARE(FileListPaths(), second);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(second[0])));
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 0, 0));
  }

  void nonBitmapFirstFileGivesBlackPreview() {
    Drop({WriteBmp("first.bmp", 64, 48, {255, 255, 255})});
    QVERIFY(!PreviewIsBlack(*dialog_));
    const QString text = QString::fromStdString(dir_->File("notes.txt"));
    pixolo::test::WriteBytes(text.toStdString(), {'h', 'i'});
    const QStringList files = {text, WriteBmp("good.bmp", 64, 48, {255, 255, 255})};
    Drop(files);
    QCOMPARE(ListedPaths(), files);
    QVERIFY(PreviewIsBlack(*dialog_));
    const QImage shown = Control<QWidget>(1001)->grab().toImage();
    QCOMPARE(shown.pixelColor(2, 2), QColor(0, 0, 0));
  }

  void dialogAfterADropLooksRight() {
    // A colourful picture, saved as the dialog renders it for a look by eye.
    const std::string path = dir_->File("sunset.bmp");
    pixolo::test::WriteBytes(path, MakeBmp(320, 200, [](int x, int y) {
                               return Rgb{uint8_t(255 - y), uint8_t(x * 255 / 319), uint8_t(y + 40)};
                             }));
    Drop({QString::fromStdString(path), WriteBmp("second.bmp", 64, 48, {0, 0, 0})});
    const QImage window = dialog_->grab().toImage();
    QVERIFY(window.save(PIXOLO_GRAB_PATH));
    // The picture sits in the top-left part of the frame, which is black
    // elsewhere.
    const QRect frame = Control<QWidget>(1001)->geometry();
    QVERIFY(window.pixelColor(frame.topLeft() + QPoint(4, 4)) != QColor(0, 0, 0));
    QCOMPARE(window.pixelColor(frame.bottomRight() - QPoint(4, 4)), QColor(0, 0, 0));
  }

  void previewIsStretchedTopRowFirst() {
    // The stored rows run bottom-up: the last stored row is the top line.
    auto& bitmap = dialog_->converter().previewBitmap;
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
    QCOMPARE(dialog_->settings().interlace, 0);
    QVERIFY(PreviewIsBlack(*dialog_));

    using Field = int32_t pixolo::ConversionSettings::*;
    using S = pixolo::ConversionSettings;
    struct Case {
      int id;
      Field field;
      int32_t value;
    };
    const Case cases[] = {
        {1004, &S::interlace, 1},         {1005, &S::interlace, 0},
        {1007, &S::forceWhite, 1},        {1006, &S::forceWhite, 0},
        {1009, &S::intermediateColours, 1}, {1008, &S::intermediateColours, 0},
        {1011, &S::tiles, 1},             {1010, &S::tiles, 0},
        {1013, &S::colourZeroBlack, 0},   {1012, &S::colourZeroBlack, 1},
        {1016, &S::paletteMode, 1},       {1017, &S::paletteMode, 2},
        {1018, &S::paletteMode, 3},       {1015, &S::paletteMode, 0},
    };
    Drop({WriteBmp("pic.bmp", 64, 48, {255, 255, 255})});
    for (const Case& c : cases) {
      dialog_->converter().previewBitmap.fill(0);
      Click(c.id);
      QVERIFY2(dialog_->settings().*c.field == c.value, qPrintable(QString::number(c.id)));
      QVERIFY(Control<QRadioButton>(c.id)->isChecked());
      // Every change converts file 0 again.
      QVERIFY2(!PreviewIsBlack(*dialog_), qPrintable(QString::number(c.id)));
      QCOMPARE(dialog_->pool().count(), 0);
    }
  }

  void clickOnTheCheckedButtonConvertsAgain() {
    Drop({WriteBmp("pic.bmp", 64, 48, {255, 255, 255})});
    dialog_->converter().previewBitmap.fill(0);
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
    };
    const Step steps[] = {
        {true, "", 4, false},   {false, "2", 2, true},  {false, "0", 2, false},
        {true, "3abc", 3, true}, {true, " 5", 5, true},  {true, "1", 5, false},
        {false, "7", 5, false}, {true, "-3", 5, false}, {true, "", 5, false},
        {true, "16", 16, true},
    };
    for (const Step& step : steps) {
      const QString where = QStringLiteral("after \"%1\"").arg(edit->text() + step.keys);
      if (step.clearFirst) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
      }
      dialog_->converter().previewBitmap.fill(0);
      QTest::keyClicks(edit, step.keys);
      QVERIFY2(dialog_->settings().colourCount == step.count, qPrintable(where));
      QVERIFY2(PreviewIsBlack(*dialog_) != step.refreshed, qPrintable(where));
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
  }

  void checkBitmapPairIsExclusiveAndChangesNoSetting() {
    Drop({WriteBmp("pic.bmp", 64, 48, {255, 255, 255})});
    const pixolo::ConversionSettings before = dialog_->settings();
    dialog_->converter().previewBitmap.fill(0);
    Click(1020);
    QVERIFY(Control<QRadioButton>(1020)->isChecked());
    QVERIFY(!Control<QRadioButton>(1019)->isChecked());
    Click(1019);
    QVERIFY(Control<QRadioButton>(1019)->isChecked());
    QVERIFY(!Control<QRadioButton>(1020)->isChecked());
    // No option of the conversion, and no preview refresh.
    QVERIFY(std::memcmp(&before, &dialog_->settings(), sizeof before) == 0);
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

  void dropOfTheMostFilesIsTaken() {
    // Only the first file exists: the preview converts no other.
    const QString first = WriteBmp("pic.bmp", 64, 48, {255, 255, 255});
    constexpr int kMost = pixolo::FileList::kLimit - 1;
    QList<QUrl> urls;
    urls.reserve(kMost);
    urls << QUrl::fromLocalFile(first);
    const QString base = QString::fromStdString(dir_->File("many"));
    for (int i = 1; i < kMost; ++i) urls << QUrl::fromLocalFile(base + QString::number(i) + ".bmp");
    MessageBoxAnswerer answerer;
    DropUrls(urls);
    QCOMPARE(answerer.texts, QStringList{});
    auto* list = Control<QListWidget>(1000);
    QCOMPARE(list->count(), kMost);
    QCOMPARE(dialog_->fileList().count(), kMost);
    QCOMPARE(list->item(0)->text(), first);
    QCOMPARE(Encoded(dialog_->fileList().Entry(0)), first);
    const QString last = base + QString::number(kMost - 1) + ".bmp";
    QCOMPARE(list->item(kMost - 1)->text(), last);
    QCOMPARE(Encoded(dialog_->fileList().Entry(kMost - 1)), last);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(first)));
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 255, 255));
    QCOMPARE(dialog_->pool().count(), 0);
  }

  void dropOfTooManyFilesIsRefused() {
    Drop({WriteBmp("pic.bmp", 64, 48, {255, 255, 255})});
    const uint32_t previewBefore = PreviewFileSizeField(*dialog_);
    QList<QUrl> urls;
    urls.reserve(pixolo::FileList::kLimit);
    const QString base = QString::fromStdString(dir_->File("many"));
    for (int i = 0; i < pixolo::FileList::kLimit; ++i) {
      urls << QUrl::fromLocalFile(base + QString::number(i) + ".bmp");
    }
    MessageBoxAnswerer answerer;
    DropUrls(urls);
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("ファイルが多過ぎます")});
    QCOMPARE(answerer.captions, QStringList{QCoreApplication::applicationName()});
    QVERIFY(answerer.onlyOk);
    QCOMPARE(Control<QListWidget>(1000)->count(), 0);
    QCOMPARE(dialog_->fileList().count(), 0);
    QCOMPARE(PreviewFileSizeField(*dialog_), previewBefore);  // no refresh
    QCOMPARE(dialog_->pool().count(), 0);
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
    QCOMPARE(dialog_->pool().count(), 0);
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
      poolAfterClick = dialog_->pool().count();
    });
    MessageBoxAnswerer answerer;
    Control<QPushButton>(1002)->click();

    QCOMPARE(answerer.texts, QStringList{"終了しました"});
    QCOMPARE(clicks, 1);
    QVERIFY(Control<QRadioButton>(button)->isChecked());
    if (button == 1005) QCOMPARE(dialog_->settings().interlace, 0);
    if (button == 1007) QCOMPARE(dialog_->settings().forceWhite, 1);
    // The click converted file 0 again for the preview and released its block;
    // the batch then went on and the preview shows its last file.
    QCOMPARE(previewAfterClick, uint32_t(FileSize(files[0])));
    QCOMPARE(poolAfterClick, 0);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[3])));
    QCOMPARE(dialog_->pool().count(), 0);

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

  void exitWhileIdleClosesAtOnce() {
    MessageBoxAnswerer answerer;
    Click(1003);
    QVERIFY(!dialog_->isVisible());
    QCOMPARE(dialog_->result(), int(QDialog::Accepted));
    QCoreApplication::processEvents();
    QVERIFY(answerer.texts.isEmpty());
  }
};

int main(int argc, char** argv) {
  pixolo::ConverterApp app(argc, argv);
  MainDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_dialog_test.moc"
