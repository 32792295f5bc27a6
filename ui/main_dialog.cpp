#include "ui/main_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/marker.h"
#include "i18n/translate.h"
#include "job/messages.h"
#include "resources/app_icon.h"
#include "resources/dialog_template.h"
#include "resources/dialog_tooltips.h"
#include "ui/accessible_names.h"
#include "ui/dialog_font.h"
#include "ui/file_sources.h"
#include "ui/preview_frame.h"
#include "ui/preview_import.h"
#include "ui/translations.h"

namespace pixolo {

namespace {

using resources::ControlKind;

// TRANSLATORS: the caption of the file chooser that Ctrl+O opens.
constexpr char kOpenFilesCaption[] = N_("ファイルを開く");
// TRANSLATORS: shown over the preview while a picture is being read.
constexpr char kReadingPicture[] = N_("読み込み中…");

// The value of a typed number as the C library's atoi reads it: leading
// white space, an optional sign, then decimal digits up to the first other
// character; 0 when there are none. Values too large for any colour count
// saturate instead of overflowing.
long long ParseLikeAtoi(const QByteArray& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (i < n && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < 1'000'000'000'000LL) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// Drops never move the user's files: a drag is taken only when it offers
// copying, and then always as a copy. A drag that offers only moving is
// refused, since the source may delete what it believes was moved.
bool AcceptsAsCopy(const QDropEvent* event) {
  return (event->possibleActions() & Qt::CopyAction) && !LocalFiles(event->mimeData()).isEmpty();
}

}  // namespace

MainDialog::MainDialog(QWidget* parent)
    : QDialog(parent), icon_(resources::AppIcon()) {
  InstallComboBoxNames();
  setWindowTitle(QString::fromUtf8(resources::kDialogCaption));
  setModal(true);
  setFont(DialogFont());
  BuildControls();

  // Set-up: icon, drop target and the start states of the options (which are
  // the start values of the settings). The new converter's preview is black.
  setWindowIcon(icon_);
  setAcceptDrops(true);
  for (int id : {resources::kInterlaceOn, resources::kForceWhiteNo, resources::kIntermediateOff,
                 resources::kTilesOff, resources::kColourZeroBlackYes, resources::kMethodA,
                 resources::kCheckBitmapNo, resources::kResizeNone}) {
    findChild<QRadioButton*>(QStringLiteral("control%1").arg(id))->setChecked(true);
  }
  colourCountBox_->setCurrentIndex(2);
  // Files from the keyboard: Ctrl+O opens a file chooser, Ctrl+V takes the
  // files on the clipboard (while the colour count's field has the focus,
  // Ctrl+V pastes text into it instead).
  connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this, &MainDialog::ChooseFiles);
  connect(new QShortcut(QKeySequence::Paste, this), &QShortcut::activated, this, &MainDialog::PasteFiles);
}

MainDialog::~MainDialog() = default;

void MainDialog::RefreshPreview() {
  if (files_.count() == 0) {
    // Nothing to show, and nothing to say.
    pendingRequest_ = 0;
    converter_.results().Refuse(options_.settings);
    DrawPreview();
    return;
  }
  if (options_.resize == ResizeMode::kNone) {
    // A bitmap file as it is: read and converted in a few milliseconds.
    pendingRequest_ = 0;
    ShowPreview(converter_.Convert(files_, previewIndex_, options_));
    converter_.Release();
    return;
  }
  const std::string_view path = SourcePath(files_.Entry(previewIndex_));
  job::FittedPictureKey key = job::KeyOf(path, options_);
  if (fitted_ != nullptr && key == fittedKey_) {
    pendingRequest_ = 0;
    ShowPreview(converter_.ConvertFitted(*fitted_, options_.settings));
    return;
  }
  // The picture on its way is the one wanted: it is converted with the
  // options in force when it comes.
  if (pendingRequest_ != 0 && key == pendingKey_) return;
  if (previewImport_ == nullptr) {
    previewImport_ = std::make_unique<PreviewImport>(
        converter_.budget(),
        [this](uint64_t request, std::shared_ptr<const job::FittedPicture> picture) {
          OnPictureImported(request, std::move(picture));
        });
  }
  pendingRequest_ = ++lastRequest_;
  pendingKey_ = std::move(key);
  previewImport_->Request(pendingRequest_, std::string(path), options_, converter_.importer());
  previewFrame_->ShowWorking(Tr(kReadingPicture));
}

void MainDialog::OnPictureImported(uint64_t request, std::shared_ptr<const job::FittedPicture> picture) {
  // A request replaced by a newer one, or no longer wanted.
  if (request != pendingRequest_) return;
  pendingRequest_ = 0;
  fitted_ = std::move(picture);
  fittedKey_ = std::move(pendingKey_);
  ShowPreview(converter_.ConvertFitted(*fitted_, options_.settings));
}

void MainDialog::ShowPreview(const job::FileReport& report) {
  if (report.converted()) {
    DrawPreview();
    return;
  }
  // The refused picture leaves the preview black; the frame says why, as
  // the batch would.
  QString text = QString::fromStdString(job::Message(report));
  // The hint names the resize group and its choices as the dialog shows them.
  const auto shown = [this](int id) {
    return findChild<QAbstractButton*>(QStringLiteral("control%1").arg(id))->text().toStdString();
  };
  const auto* group = qobject_cast<const QGroupBox*>(
      findChild<QAbstractButton*>(QStringLiteral("control%1").arg(resources::kResizeFit))->parentWidget());
  const std::string hint = job::ResizeHint(report, group != nullptr ? group->title().toStdString() : "",
                                           shown(resources::kResizeFit), shown(resources::kResizeFill));
  if (!hint.empty()) text += QLatin1Char('\n') + QString::fromStdString(hint);
  previewFrame_->ShowFailure(text);
}

void MainDialog::ShowFailedEntry(int32_t index, const job::FileReport& report) {
  {
    const QSignalBlocker quiet(fileListBox_);
    fileListBox_->setCurrentRow(index);
  }
  previewIndex_ = index;
  pendingRequest_ = 0;
  ShowPreview(report);
}

void MainDialog::DrawPreview() { previewFrame_->ShowPicture(); }

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (!AcceptsAsCopy(event)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void MainDialog::dragMoveEvent(QDragMoveEvent* event) {
  if (!AcceptsAsCopy(event)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void MainDialog::dropEvent(QDropEvent* event) {
  if (!AcceptsAsCopy(event)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  OnDropFiles(LocalFiles(event->mimeData()));
}

void MainDialog::OpenFiles(const QStringList& paths) { OnDropFiles(paths); }

void MainDialog::OnDropFiles(const QStringList& paths) {
  if (busy_) return;
  // The list is refilled as a whole: no selection survives, and the preview
  // goes back to the first file.
  const QSignalBlocker quiet(fileListBox_);
  fileListBox_->clear();
  previewIndex_ = 0;
  if (paths.size() >= job::FileList::kLimit) {
    files_.Clear();
    ShowMessage(QString::fromStdString(job::Message(job::BatchMessage::kTooManyFiles)));
    converter_.Release();
    return;
  }
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(paths.size()));
  for (const QString& path : paths) entries.push_back(QFile::encodeName(path).toStdString());
  files_.Assign(std::move(entries));
  fileListBox_->addItems(paths);
  RefreshPreview();
}

void MainDialog::OnFileSelected(int row) {
  if (row < 0) return;
  previewIndex_ = row;
  RefreshPreview();
}

void MainDialog::ChooseFiles() {
  if (busy_) return;
  // The chooser opens in the folder of the first listed file.
  const QString start = files_.count() > 0
                            ? QFileInfo(QFile::decodeName(QByteArray::fromStdString(files_.Entry(0)))).absolutePath()
                            : QDir::currentPath();
  QFileDialog chooser(this, Tr(kOpenFilesCaption), start, PictureFileFilter());
  chooser.setFileMode(QFileDialog::ExistingFiles);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  if (chooser.exec() != QDialog::Accepted) return;
  const QStringList chosen = chooser.selectedFiles();
  if (!chosen.isEmpty()) OnDropFiles(chosen);
}

void MainDialog::PasteFiles() {
  if (busy_) return;
  const QStringList pasted = FilesFromClipboard(QGuiApplication::clipboard()->mimeData());
  if (!pasted.isEmpty()) OnDropFiles(pasted);
}

void MainDialog::OnOptionClicked(int id) {
  ConversionSettings& settings = options_.settings;
  switch (id) {
    case resources::kInterlaceOn: settings.interlace = true; break;
    case resources::kInterlaceOff: settings.interlace = false; break;
    case resources::kForceWhiteNo: settings.forceWhite = false; break;
    case resources::kForceWhiteYes: settings.forceWhite = true; break;
    case resources::kIntermediateOff: settings.intermediateColours = false; break;
    case resources::kIntermediateOn: settings.intermediateColours = true; break;
    case resources::kTilesOff: settings.tiles = false; break;
    case resources::kTilesOn: settings.tiles = true; break;
    case resources::kColourZeroBlackYes: settings.colourZeroBlack = true; break;
    case resources::kColourZeroBlackNo: settings.colourZeroBlack = false; break;
    case resources::kMethodA: settings.paletteMode = PaletteMode::kA; break;
    case resources::kMethodB: settings.paletteMode = PaletteMode::kB; break;
    case resources::kMethodC: settings.paletteMode = PaletteMode::kC; break;
    case resources::kMethodD: settings.paletteMode = PaletteMode::kD; break;
    case resources::kMethodE:
      // E is meant with its diffusion: choosing it turns intermediate
      // colours on, and the user may turn them off again afterwards.
      settings.paletteMode = PaletteMode::kE;
      settings.intermediateColours = true;
      findChild<QRadioButton*>(QStringLiteral("control%1").arg(resources::kIntermediateOn))->setChecked(true);
      break;
    case resources::kResizeNone: options_.resize = ResizeMode::kNone; break;
    case resources::kResizeFit: options_.resize = ResizeMode::kFit; break;
    case resources::kResizeFill: options_.resize = ResizeMode::kFill; break;
    default: return;  // the check-bitmap pair is read by the batch itself
  }
  RefreshPreview();
}

void MainDialog::OnColourCountChosen(int index) {
  options_.settings.colourCount = index + 2;
  RefreshPreview();
}

void MainDialog::OnColourCountTyped(const QString& text) {
  const long long value = ParseLikeAtoi(text.toLocal8Bit());
  if (value < 2 || value > 16) return;
  options_.settings.colourCount = static_cast<int32_t>(value);
  RefreshPreview();
}

void MainDialog::OnExit() {
  if (busy_) stopRequest_ = 1;
  accept();
}

void MainDialog::closeEvent(QCloseEvent* event) {
  if (busy_) stopRequest_ = 1;
  QDialog::closeEvent(event);
}

void MainDialog::done(int result) {
  if (busy_) {
    pendingResult_ = result;
    return;
  }
  QDialog::done(result);
}

void MainDialog::paintEvent(QPaintEvent* event) {
  if (!isMinimized()) {
    QDialog::paintEvent(event);
    return;
  }
  // Minimised: the icon in the middle of the erased client area.
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
  const int x = (width() - size + 1) / 2;
  const int y = (height() - size + 1) / 2;
  icon_.paint(&painter, QRect(x, y, size, size));
}

void MainDialog::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                  QMessageBox::Ok, this);
  box.setFont(font());
  box.exec();
}

void MainDialog::BatchStarted(int32_t count) {
  QApplication::setOverrideCursor(Qt::BusyCursor);
  BatchFileDone(0, count);
}

void MainDialog::BatchFileDone(int32_t done, int32_t count) {
  setWindowTitle(QStringLiteral("%1 — %2 / %3")
                     .arg(QString::fromUtf8(resources::kDialogCaption))
                     .arg(done)
                     .arg(count));
}

void MainDialog::BatchEnded() {
  QApplication::restoreOverrideCursor();
  setWindowTitle(QString::fromUtf8(resources::kDialogCaption));
}

}  // namespace pixolo
