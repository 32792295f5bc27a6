// What the tests of the dialog share.
#include "tests/ui/dialog_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

#include "i18n/translate.h"
#include "outputs/page_image_writer.h"
#include "ui/converter_app.h"

namespace pixolo::test {

MessageBoxAnswerer::MessageBoxAnswerer() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, [this] { Answer(); });
  timer_.start();
}

void MessageBoxAnswerer::Answer() {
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

QuitCounter::QuitCounter(const MainDialog& dialog) : dialog_(dialog) {
  qApp->installEventFilter(this);
}

QuitCounter::~QuitCounter() { qApp->removeEventFilter(this); }

bool QuitCounter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Quit || watched != qApp) return false;
  ++(dialog_.busy() ? duringBatch : afterBatch);
  return true;
}

PumpHook::PumpHook(const MainDialog& dialog, QStringList sources, std::function<void(int)> step)
    : dialog_(dialog), sources_(std::move(sources)), step_(std::move(step)) {
  Post();
}

void PumpHook::Post() { QMetaObject::invokeMethod(this, [this] { Run(); }, Qt::QueuedConnection); }

void PumpHook::Run() {
  if (dialog_.busy()) {
    batchSeen_ = true;
    ++runs;
    step_(Written());
  } else if (batchSeen_) {
    return;  // the batch is over
  }
  Post();
}

int PumpHook::Written() const {
  int n = 0;
  while (n < sources_.size() && QFileInfo::exists(sources_[n].chopped(4) + ".S60")) ++n;
  return n;
}

uint32_t PreviewFileSizeField(MainDialog& dialog) {
  const auto& bitmap = dialog.converter().results().previewBitmap();
  return static_cast<uint32_t>(bitmap[2] | bitmap[3] << 8 | bitmap[4] << 16 | bitmap[5] << 24);
}

bool PreviewIsBlack(MainDialog& dialog) {
  const auto& bitmap = dialog.converter().results().previewBitmap();
  return std::all_of(bitmap.begin(), bitmap.end(), [](uint8_t b) { return b == 0; });
}

QColor PreviewTopLeft(MainDialog& dialog) { return PreviewAt(dialog, 0, 0); }

QColor PreviewAt(MainDialog& dialog, int x, int row) {
  const uint8_t* dot = dialog.converter().results().previewBitmap().data() + pixolo::kBitmapHeaderSize +
                       (pixolo::kPlaneHeight - 1 - row) * pixolo::kPreviewRowBytes + 3 * x;
  return QColor(dot[2], dot[1], dot[0]);
}

QColor At(const QImage& image, QPoint point) {
  return image.pixelColor((QPointF(point) * image.devicePixelRatio()).toPoint());
}

QString UnreachableDisplay() {
  int number = 99;
  while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
  return QStringLiteral(":%1").arg(number);
}

QString Encoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

QString MainDialogFixture::WriteBmp(const QString& name, int width, int height, Rgb colour) {
  const std::string path = dir_->File(name.toStdString());
  pixolo::test::WriteBytes(path, MakeBmp(width, height, [&](int, int) { return colour; }));
  return QString::fromStdString(path);
}

qint64 MainDialogFixture::FileSize(const QString& path) { return QFileInfo(path).size(); }

QByteArray MainDialogFixture::ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void MainDialogFixture::Drop(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  DropUrls(urls);
}

void MainDialogFixture::DropUrls(const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint at = Control<QWidget>(1001)->geometry().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dialog_.get(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dialog_.get(), &drop);
}

QStringList MainDialogFixture::ListedPaths() {
  QStringList listed;
  auto* list = Control<QListWidget>(1000);
  for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
  return listed;
}

QStringList MainDialogFixture::FileListPaths() {
  QStringList paths;
  for (int i = 0; i < dialog_->fileList().count(); ++i) paths << Encoded(dialog_->fileList().Entry(i));
  return paths;
}

void MainDialogFixture::Click(int id) { QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton); }

QString MainDialogFixture::GrabPath(const QString& what) {
  const QScreen* screen = dialog_->screen();
  const std::string language = pixolo::i18n::CurrentLanguage();
  return QStringLiteral(PIXOLO_GRAB_DIR "/%1%2_%3x%4_at_%5x.png")
      .arg(what, language.empty() ? QString() : "_" + QString::fromStdString(language))
      .arg(screen->availableGeometry().width())
      .arg(screen->availableGeometry().height())
      .arg(screen->devicePixelRatio());
}

QStringList MainDialogFixture::DropColourfulPicture() {
  const std::string path = dir_->File("sunset.bmp");
  pixolo::test::WriteBytes(path, MakeBmp(320, 200, [](int x, int y) {
                             return Rgb{uint8_t(255 - y), uint8_t(x * 255 / 319), uint8_t(y + 40)};
                           }));
  const QStringList files = {QString::fromStdString(path), WriteBmp("second.bmp", 64, 48, {0, 0, 0})};
  Drop(files);
  return files;
}

void MainDialogFixture::VerifyNothingClipped() {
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

void MainDialogFixture::BlackOutPreview() {
  pixolo::test::ConverterPlanes::previewBitmap(dialog_->converter().results()).fill(0);
}

void MainDialogFixture::WaitForPreview() { QTRY_VERIFY(!dialog_->previewPending()); }

void MainDialogFixture::init() {
  dir_ = std::make_unique<TempDir>();
  dialog_ = std::make_unique<MainDialog>();
  dialog_->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
}

void MainDialogFixture::cleanup() {
  dialog_.reset();
  dir_.reset();
}

DialogTestApplication::DialogTestApplication(int& argc, char** argv) {
  // The toolkit's own file chooser, which the tests can answer.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // The language of the environment, as the program takes it: the tests of
  // the texts expect the program's own (LANG=C); the layout is also checked
  // in the other languages.
  pixolo::i18n::Initialise();
  app_ = std::make_unique<ConverterApp>(argc, argv);
}

DialogTestApplication::~DialogTestApplication() = default;

}  // namespace pixolo::test
