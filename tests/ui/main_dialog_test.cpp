// The dialog driven as a user would: drops of real URL lists, clicks, typed
// text, message boxes answered through their own OK button.
#include <QAccessible>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "files/scratch_pool.h"
#include "i18n/translate.h"
#include "outputs/page_image_writer.h"
#include "resources/app_icon.h"
#include "resources/dialog_template.h"
#include "tests/test_support.h"
#include "ui/command_line.h"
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
  // What the user saw while each box was up: the dialog's title, whether
  // the pointer was still overridden, and the box's font.
  QStringList dialogTitles;
  int overriddenCursors = 0;
  QList<QFont> fonts;

 private:
  void Answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    texts << box->text();
    captions << box->windowTitle();
    if (box->parentWidget() != nullptr) dialogTitles << box->parentWidget()->windowTitle();
    if (QApplication::overrideCursor() != nullptr) ++overriddenCursors;
    fonts << box->font();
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
  const auto& bitmap = dialog.converter().previewBitmap();
  return static_cast<uint32_t>(bitmap[2] | bitmap[3] << 8 | bitmap[4] << 16 | bitmap[5] << 24);
}

bool PreviewIsBlack(MainDialog& dialog) {
  const auto& bitmap = dialog.converter().previewBitmap();
  return std::all_of(bitmap.begin(), bitmap.end(), [](uint8_t b) { return b == 0; });
}

// The top-left dot of the preview picture, which is stored last.
QColor PreviewTopLeft(MainDialog& dialog) {
  const uint8_t* dot = dialog.converter().previewBitmap().data() + pixolo::kBitmapHeaderSize +
                       (pixolo::kPlaneHeight - 1) * pixolo::kPreviewRowBytes;
  return QColor(dot[2], dot[1], dot[0]);
}

// The colour at a point of a grabbed window, given in the window's own
// (logical) pixels, whatever the screen's scale.
QColor At(const QImage& image, QPoint point) {
  return image.pixelColor((QPointF(point) * image.devicePixelRatio()).toPoint());
}

// An X display that no server answers: :99, or the next number without a
// server socket when something runs there (xvfb-run starts at :99).
QString UnreachableDisplay() {
  int number = 99;
  while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
  return QStringLiteral(":%1").arg(number);
}

QString Encoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

}  // namespace

class MainDialogTest : public QObject {
  Q_OBJECT

 private:
  static constexpr int kEveryPump = -1;
  // Room for a window manager's title bar and borders around the dialog.
  static constexpr int kFrameWidth = 16;
  static constexpr int kFrameHeight = 48;

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<MainDialog> dialog_;

  // A solid picture; its width makes its file size tell it apart.
  QString WriteBmp(const QString& name, int width, int height, Rgb colour) {
    const std::string path = dir_->File(name.toStdString());
    pixolo::test::WriteBytes(path, MakeBmp(width, height, [&](int, int) { return colour; }));
    return QString::fromStdString(path);
  }
  static qint64 FileSize(const QString& path) { return QFileInfo(path).size(); }
  static QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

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

  // Where a look at the window is saved: the build folder, named after what
  // it shows, the language unless it is the program's own, and the screen,
  // e.g. dialog_smallest_1280x680_at_2x.png, dialog_opened_es_1280x1024_at_1x.png.
  QString GrabPath(const QString& what) {
    const QScreen* screen = dialog_->screen();
    const std::string language = pixolo::i18n::CurrentLanguage();
    return QStringLiteral(PIXOLO_GRAB_DIR "/%1%2_%3x%4_at_%5x.png")
        .arg(what, language.empty() ? QString() : "_" + QString::fromStdString(language))
        .arg(screen->availableGeometry().width())
        .arg(screen->availableGeometry().height())
        .arg(screen->devicePixelRatio());
  }

  // A colourful 320 x 200 picture and a second file, dropped.
  QStringList DropColourfulPicture() {
    const std::string path = dir_->File("sunset.bmp");
    pixolo::test::WriteBytes(path, MakeBmp(320, 200, [](int x, int y) {
                               return Rgb{uint8_t(255 - y), uint8_t(x * 255 / 319), uint8_t(y + 40)};
                             }));
    const QStringList files = {QString::fromStdString(path), WriteBmp("second.bmp", 64, 48, {0, 0, 0})};
    Drop(files);
    return files;
  }

  // Every control lies inside the dialog and clear of its neighbours, every
  // button and text has room for its whole text in width and height, and
  // each option's buttons lie inside their group box.
  void VerifyNothingClipped() {
    const QList<QWidget*> controls = dialog_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* widget : dialog_->findChildren<QWidget*>()) {
      if (!widget->isVisible() || widget->isWindow()) continue;
      const QString what = widget->objectName() + " " + widget->property("text").toString() +
                           widget->property("title").toString();
      const QRect inDialog(widget->mapTo(dialog_.get(), QPoint(0, 0)), widget->size());
      QVERIFY2(dialog_->rect().contains(inDialog), qPrintable(what));
      if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)) {
        QVERIFY2(widget->sizeHint().width() <= widget->width(),
                 qPrintable(what + QStringLiteral(": %1 > %2").arg(widget->sizeHint().width()).arg(widget->width())));
        QVERIFY2(widget->fontMetrics().height() <= widget->height(), qPrintable(what));
      }
      if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->title()) + 8 <= box->width(), qPrintable(what));
        for (QWidget* child : box->findChildren<QRadioButton*>()) {
          QVERIFY(box->rect().contains(child->geometry()));
        }
      }
      if (controls.contains(widget)) {
        for (QWidget* other : controls) {
          QVERIFY2(other == widget || !other->isVisible() || !other->geometry().intersects(widget->geometry()),
                   qPrintable(what + " overlaps " + other->objectName() + other->property("text").toString()));
        }
      }
    }
  }

  // Blacks the preview out, so that a conversion afterwards shows.
  void BlackOutPreview() { pixolo::test::ConverterPlanes::previewBitmap(dialog_->converter()).fill(0); }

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

  // The window icon is the application icon at every fixed size, each
  // drawn from the icon files the program carries.
  void windowIconHasEveryFixedSize() {
    const QIcon icon = dialog_->windowIcon();
    for (int size : pixolo::resources::kAppIconSizes) {
      QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
      QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    }
    // A dark case around a lit screen: the centre is not the case's colour.
    const QImage drawn = icon.pixmap(QSize(64, 64)).toImage();
    QVERIFY(drawn.pixelColor(32, 32) != drawn.pixelColor(6, 32));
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
    QCOMPARE(s.interlace, true);
    QCOMPARE(s.colourCount, 4);
    QCOMPARE(s.colourZeroBlack, true);
    QCOMPARE(s.forceWhite, false);
    QCOMPARE(s.intermediateColours, false);
    QCOMPARE(s.tiles, false);
    QVERIFY(s.paletteMode == pixolo::PaletteMode::kA);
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
    QCOMPARE(dialog_->converter().width(), 512);
    QCOMPARE(dialog_->converter().height(), 384);
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 0, 0));
    QCOMPARE(dialog_->pool().count(), 0);
    // Without interlace the lines are half as many.
    Click(1005);
    QCOMPARE(dialog_->converter().height(), 192);
    Click(1004);

    Click(1023);
    QCOMPARE(dialog_->converter().height(), 424);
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

  void templateSizeFitsAndClipsNothing() {
    dialog_->resize(dialog_->defaultSize());
    QCOMPARE(dialog_->size(), dialog_->defaultSize());
    // The whole window, with its title bar and frame, fits a 1280 x 1024
    // screen at 96 dpi; it does not grow past the template's size.
    QVERIFY2(dialog_->width() + kFrameWidth <= 1280 && dialog_->height() + kFrameHeight <= 1024,
             qPrintable(QStringLiteral("%1 x %2").arg(dialog_->width()).arg(dialog_->height())));
    QCOMPARE(dialog_->maximumSize(), dialog_->defaultSize());
    // Template proportions: 351 x 500 dialog units, the preview frame 310 x 298.
    const QRect frame = Control<QWidget>(1001)->geometry();
    QVERIFY(frame.width() > dialog_->width() * 3 / 4);
    QVERIFY(frame.height() > dialog_->height() / 2);
    VerifyNothingClipped();
  }

  void opensWithinTheScreen() {
    // The dialog with its title bar and borders fits the screen's free area:
    // at the template's size where there is room, lower where there is not
    // (a 1280 x 720 logical screen with a 40 px panel, at 144 dpi or 2x).
    const QScreen* screen = dialog_->screen();
    const QRect available = screen->availableGeometry();
    QVERIFY2(dialog_->width() + kFrameWidth <= available.width() &&
                 dialog_->height() + kFrameHeight <= available.height(),
             qPrintable(QStringLiteral("%1 x %2 on %3 x %4").arg(dialog_->width()).arg(dialog_->height())
                            .arg(available.width()).arg(available.height())));
    if (dialog_->defaultSize().height() + kFrameHeight <= available.height()) {
      QCOMPARE(dialog_->size(), dialog_->defaultSize());
    }
    VerifyNothingClipped();
    QVERIFY(dialog_->grab().save(GrabPath("dialog_opened")));
  }

  void textIsNinePointsInAJapaneseFont() {
    const QFont font = dialog_->font();
    QCOMPARE(font.pointSize(), 9);
    const QFontInfo shown(font);
    QVERIFY2(QFontDatabase::families(QFontDatabase::Japanese).contains(shown.family()),
             qPrintable(shown.family()));
    // 9 points are 12 pixels at 96 dpi.
    QCOMPARE(shown.pixelSize(), qRound(9 * dialog_->logicalDpiY() / 72.0));
    for (QWidget* widget : dialog_->findChildren<QWidget*>()) {
      if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget) ||
          qobject_cast<QGroupBox*>(widget)) {
        QCOMPARE(QFontInfo(widget->font()).family(), shown.family());
        QCOMPARE(widget->font().pointSize(), 9);
      }
    }
    // The message boxes use the same font.
    MessageBoxAnswerer answerer;
    Control<QPushButton>(1002)->click();
    QCOMPARE(answerer.fonts.size(), 1);
    QCOMPARE(QFontInfo(answerer.fonts[0]).family(), shown.family());
    QCOMPARE(answerer.fonts[0].pointSize(), 9);
  }

  void smallestSizeShrinksOnlyThePreview() {
    dialog_->resize(dialog_->defaultSize());
    DropColourfulPicture();
    const QList<QWidget*> controls = dialog_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QRect> before;
    for (QWidget* control : controls) before << control->geometry();
    QVERIFY(dialog_->grab().save(GrabPath("dialog_default")));

    // As low as it goes: the width stays.
    dialog_->resize(dialog_->width(), 1);
    QCOMPARE(dialog_->size(), dialog_->minimumSize());
    QCOMPARE(dialog_->width(), dialog_->defaultSize().width());
    QVERIFY(dialog_->height() < dialog_->defaultSize().height());
    // It fits a 1280 x 720 logical screen with a 40 px panel.
    QVERIFY2(dialog_->width() + kFrameWidth <= 1280 && dialog_->height() + kFrameHeight <= 720 - 40,
             qPrintable(QStringLiteral("%1 x %2").arg(dialog_->width()).arg(dialog_->height())));

    const int shrink = dialog_->defaultSize().height() - dialog_->height();
    QWidget* preview = Control<QWidget>(1001);
    for (int i = 0; i < controls.size(); ++i) {
      const QRect was = before[i];
      const QRect now = controls[i]->geometry();
      const QString what = controls[i]->objectName() + controls[i]->property("text").toString() +
                           controls[i]->property("title").toString();
      if (controls[i] == preview) {
        // Lower by the whole shrink, its shape kept (to the pixel), still
        // centred under the list.
        QCOMPARE(now.top(), was.top());
        QCOMPARE(now.height(), was.height() - shrink);
        const double width = double(was.width()) * now.height() / was.height();
        QVERIFY2(std::abs(now.width() - width) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(now.width()).arg(width)));
        QVERIFY(std::abs(now.center().x() - was.center().x()) <= 1);
      } else if (was.top() > before[controls.indexOf(preview)].bottom()) {
        QVERIFY2(now == was.translated(0, -shrink), qPrintable(what));
      } else {
        QVERIFY2(now == was, qPrintable(what));
      }
    }
    VerifyNothingClipped();
    // The picture is still drawn in the top-left part of the frame.
    const QImage window = dialog_->grab().toImage();
    QVERIFY(window.save(GrabPath("dialog_smallest")));
    QVERIFY(At(window, preview->geometry().topLeft() + QPoint(4, 4)) != QColor(0, 0, 0));
    QCOMPARE(At(window, preview->geometry().bottomRight() - QPoint(4, 4)), QColor(0, 0, 0));

    // And back to the template's places.
    dialog_->resize(dialog_->defaultSize());
    for (int i = 0; i < controls.size(); ++i) QCOMPARE(controls[i]->geometry(), before[i]);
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
    auto& bitmap = pixolo::test::ConverterPlanes::previewBitmap(dialog_->converter());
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
      QCOMPARE(dialog_->pool().count(), 0);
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
      BlackOutPreview();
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
    if (button == 1005) QCOMPARE(dialog_->settings().interlace, false);
    if (button == 1007) QCOMPARE(dialog_->settings().forceWhite, true);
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
    for (int i = 0; i < pixolo::FileList::kLimit; ++i) argv.push_back("many" + std::to_string(i) + ".bmp");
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
    QTest::newRow("help") << QStringList{"--help"} << false << 0 << "Usage: pixolo [FILE]..." << 0;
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

  void ctrlOChoosesFiles() {
    const QStringList files = {WriteBmp("b 二番.bmp", 72, 48, {255, 0, 0}), WriteBmp("a.bmp", 64, 48, {0, 0, 255}),
                               WriteBmp("c.BMP", 80, 48, {0, 0, 0})};
    pixolo::test::WriteBytes(dir_->File("notes.txt"), {'x'});
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(dir_->File("d.png").c_str(), "png"));
    const QString folder = QString::fromStdString(dir_->path().string());
    QStringList filters;
    QStringList shown;
    QStringList chosen;
    // The chooser is answered as a user would: the folder typed into its
    // name field and entered, two files clicked (the second with Ctrl), then
    // its Open button.
    auto answer = [&](QFileDialog* chooser) {
      QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFiles);
      filters = chooser->nameFilters();
      auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(edit != nullptr);
      edit->setText(folder);
      QTest::keyClick(edit, Qt::Key_Return);
      QTRY_COMPARE(QFileInfo(chooser->directory().absolutePath()), QFileInfo(folder));
      auto* view = chooser->findChild<QAbstractItemView*>("listView");
      QVERIFY(view != nullptr);
      QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 4);
      QModelIndex first, second;
      for (int row = 0; row < 4; ++row) {
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        shown << index.data().toString();
        if (shown.last() == "b 二番.bmp") first = index;
        if (shown.last() == "a.bmp") second = index;
      }
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(second).center());
      chosen = chooser->selectedFiles();
      chooser->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
    };
    QTimer::singleShot(0, this, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (chooser == nullptr) return;
      answer(chooser);
      if (chooser->isVisible()) chooser->reject();  // a check failed: let the test end
    });
    QTest::keyClick(dialog_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(filters, QStringList{QStringLiteral(
                          "画像 (*.bmp *.BMP *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.gif *.GIF "
                          "*.webp *.WEBP *.tif *.TIF *.tiff *.TIFF)")});
    shown.sort();
    QCOMPARE(shown, QStringList({"a.bmp", "b 二番.bmp", "c.BMP", "d.png"}));  // no notes.txt
    QCOMPARE(QSet<QString>(chosen.begin(), chosen.end()), QSet<QString>({files[0], files[1]}));
    // The list takes the chosen files in the chooser's order, and the
    // preview shows the first.
    QCOMPARE(ListedPaths(), chosen);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(chosen[0])));

    // Cancelled, the chooser changes nothing.
    QTimer::singleShot(0, this, [] {
      if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) chooser->reject();
    });
    QTest::keyClick(dialog_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(ListedPaths(), QStringList({files[0], files[1]}));
  }

  void ctrlVPastesFiles_data() {
    QTest::addColumn<QString>("kind");  // "urls" or "text"
    QTest::addColumn<QString>("content");  // %1 stands for the temporary folder
    QTest::addColumn<QStringList>("names");
    QTest::newRow("URL list") << "urls" << "" << QStringList{"b 二番.bmp", "a.bmp"};
    QTest::newRow("file URIs as text")
        << "text" << "file://%1/b%20%E4%BA%8C%E7%95%AA.bmp\r\nfile://%1/a.bmp\r\n" << QStringList{"b 二番.bmp", "a.bmp"};
    QTest::newRow("paths as text") << "text" << "%1/b 二番.bmp\n\n  %1/a.bmp  \nhttps://example.org/c.bmp\n"
                                   << QStringList{"b 二番.bmp", "a.bmp"};
  }

  void ctrlVPastesFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, content);
    QFETCH(QStringList, names);
    const QString folder = QString::fromStdString(dir_->path().string());
    QStringList expected;
    for (int i = 0; i < names.size(); ++i) expected << WriteBmp(names[i], 64 + 8 * i, 48, {255, 255, 255});
    Drop({WriteBmp("before.bmp", 96, 48, {0, 0, 0})});

    auto* mime = new QMimeData;
    if (kind == "urls") {
      QList<QUrl> urls;
      for (const QString& path : expected) urls << QUrl::fromLocalFile(path);
      mime->setUrls(urls);
    } else {
      mime->setText(content.arg(folder));
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    Control<QListWidget>(1000)->setFocus();
    QTest::keyClick(dialog_.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ListedPaths(), expected);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(expected[0])));

    // In the colour count's field, Ctrl+V pastes text into the field.
    QGuiApplication::clipboard()->setText(QStringLiteral("1"));
    QLineEdit* edit = Control<QComboBox>(1014)->lineEdit();
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("41"));
    QCOMPARE(ListedPaths(), expected);
  }

  void dropsNeverMove_data() {
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("modifiers");  // Shift proposes moving where moving is offered
    QTest::addColumn<bool>("taken");
    QTest::newRow("copy") << int(Qt::CopyAction) << int(Qt::NoModifier) << true;
    QTest::newRow("copy or move, move proposed") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::ShiftModifier)
                                                 << true;
    QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::NoModifier) << false;
    QTest::newRow("link only") << int(Qt::LinkAction) << int(Qt::NoModifier) << false;
  }

  void dropsNeverMove() {
    QFETCH(int, offered);
    QFETCH(int, modifiers);
    QFETCH(bool, taken);
    const QStringList before = {WriteBmp("before.bmp", 96, 48, {0, 0, 0})};
    Drop(before);
    const QString file = WriteBmp("dragged.bmp", 64, 48, {255, 255, 255});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const auto actions = Qt::DropActions(offered);
    const auto keys = Qt::KeyboardModifiers(modifiers);
    const QPoint at = Control<QWidget>(1001)->geometry().center();

    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, keys);
    // With Shift the drag proposes moving whenever it may.
    if (keys == Qt::ShiftModifier) QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(dialog_.get(), &enter);
    QCOMPARE(enter.isAccepted(), taken);
    if (taken) QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, keys);
    QApplication::sendEvent(dialog_.get(), &move);
    QCOMPARE(move.isAccepted(), taken);
    if (taken) QCOMPARE(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, keys);
    QApplication::sendEvent(dialog_.get(), &drop);
    QCOMPARE(drop.isAccepted(), taken);
    if (taken) QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(ListedPaths(), taken ? QStringList{file} : before);
  }

  void controlsHaveAccessibleNames() {
    auto name = [](QObject* object) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
      return face == nullptr ? QString() : face->text(QAccessible::Name);
    };
    QCOMPARE(name(Control<QListWidget>(1000)), QStringLiteral("ここにファイルをDROP"));
    auto* combo = Control<QComboBox>(1014);
    QCOMPARE(name(combo), QStringLiteral("使用色数"));
    // Typing does not rename the box; its value is what was typed.
    QTest::keyClicks(combo->lineEdit(), "3");
    QCOMPARE(name(combo), QStringLiteral("使用色数"));
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(combo);
    QCOMPARE(box->role(), QAccessible::ComboBox);
    QCOMPARE(box->text(QAccessible::Value), QStringLiteral("43"));
    QCOMPARE(box->childCount(), 2);
    QCOMPARE(box->child(1)->object(), combo->lineEdit());
    QCOMPARE(box->indexOfChild(box->child(0)), 0);
    QVERIFY(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

    // Every control has a name: its text, its title or its caption.
    for (const auto& control : pixolo::resources::kDialogControls) {
      if (control.id != pixolo::resources::kNoId) {
        QVERIFY2(!name(Control<QWidget>(control.id)).isEmpty(), qPrintable(QString::number(control.id)));
      }
    }
    for (QWidget* widget : dialog_->findChildren<QWidget*>()) {
      if (qobject_cast<QGroupBox*>(widget) || qobject_cast<QLabel*>(widget)) {
        QVERIFY(!name(widget).isEmpty());
      }
    }
    QVERIFY(!name(combo->lineEdit()).isEmpty());
  }

  void selectedEntryIsPreviewed() {
    const QStringList files = {WriteBmp("one.bmp", 64, 48, {255, 255, 255}),
                               WriteBmp("two.bmp", 72, 48, {255, 0, 0}),
                               WriteBmp("three.bmp", 80, 48, {0, 0, 255})};
    Drop(files);
    auto* list = Control<QListWidget>(1000);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[0])));

    // A click on the third entry previews it; an option change keeps it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(dialog_->previewIndex(), 2);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[2])));
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(0, 0, 255));
    BlackOutPreview();
    Click(1007);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[2])));
    QTest::keyClicks(Control<QComboBox>(1014)->lineEdit(), "\b3");
    QCOMPARE(dialog_->settings().colourCount, 3);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[2])));

    // The arrow keys move the preview with the selection.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[1])));

    // New files go back to the first entry, with no selection left.
    Drop(files);
    QCOMPARE(dialog_->previewIndex(), 0);
    QCOMPARE(list->selectedItems().size(), 0);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[0])));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    dialog_->OpenFiles({files[2], files[0]});
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[2])));
    QCOMPARE(dialog_->previewIndex(), 0);

    // The batch still shows each file it converts, whatever is selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    MessageBoxAnswerer answerer;
    Control<QPushButton>(1002)->click();
    QCOMPARE(answerer.texts, QStringList{"終了しました"});
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[0])));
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

int main(int argc, char** argv) {
  // The toolkit's own file chooser, which the tests can answer.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // The language of the environment, as the program takes it: the tests of
  // the texts expect the program's own (LANG=C); the layout is also checked
  // in the other languages.
  pixolo::i18n::Initialise();
  pixolo::ConverterApp app(argc, argv);
  MainDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_dialog_test.moc"
