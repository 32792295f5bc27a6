#include "ui/main_dialog.h"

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
#include "ui/translations.h"

namespace pixolo {

namespace {

using resources::ControlKind;

// TRANSLATORS: what assistive tools call the preview frame, which has no
// caption: the picture converted with the current options.
constexpr char kPreviewFrameName[] = N_("プレビュー");

// TRANSLATORS: the caption of the file chooser that Ctrl+O opens.
constexpr char kOpenFilesCaption[] = N_("ファイルを開く");

// Room around the dialog for the window manager's title bar and borders,
// when the dialog chooses the size it opens at.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 48;

// The template's group boxes start this many units higher than their place,
// so that the title, which this style draws above the frame, leaves the
// frame clear of the first row of buttons.
constexpr int kGroupTitleUnits = 3;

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

// A control's text of the template in the user's language.
QString ControlText(const resources::ControlTemplate& control) {
  if (*control.text == '\0') return {};
  if (control.context != nullptr) return QString::fromUtf8(i18n::TranslateIn(control.context, control.text));
  return Tr(control.text);
}

// The tooltip of `table` for the control `id`, translated; empty when there
// is none.
template <std::size_t N>
QString TooltipOf(const resources::ControlTooltip (&table)[N], int id) {
  for (const resources::ControlTooltip& tooltip : table) {
    if (tooltip.id == id) return Tr(tooltip.text);
  }
  return {};
}

// Drops never move the user's files: a drag is taken only when it offers
// copying, and then always as a copy. A drag that offers only moving is
// refused, since the source may delete what it believes was moved.
bool AcceptsAsCopy(const QDropEvent* event) {
  return (event->possibleActions() & Qt::CopyAction) && !LocalFiles(event->mimeData()).isEmpty();
}

}  // namespace

MainDialog::MainDialog(QWidget* parent)
    : QDialog(parent), worker_(files_, settings_),
      icon_(resources::AppIcon()) {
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

void MainDialog::BuildControls() {
  // First every control, then the units that give each text its room, then
  // the places.
  struct Made {
    QWidget* widget;
    const resources::ControlTemplate* control;
  };
  std::vector<Made> made;
  QGroupBox* groupBox = nullptr;
  QButtonGroup* buttons = nullptr;
  QWidget* lastControl = nullptr;
  for (const resources::ControlTemplate& control : resources::kDialogControls) {
    const QString text = ControlText(control);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::ListBox:
        fileListBox_ = new QListWidget(this);
        fileListBox_->setSelectionMode(QAbstractItemView::SingleSelection);
        fileListBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fileListBox_->setTextElideMode(Qt::ElideLeft);
        connect(fileListBox_, &QListWidget::currentRowChanged, this, &MainDialog::OnFileSelected);
        widget = fileListBox_;
        break;
      case ControlKind::Text: {
        auto* label = new QLabel(text, this);
        // The text is the caption of the control before it, and its name
        // for assistive tools; it explains what that control does too.
        label->setBuddy(lastControl);
        if (lastControl != nullptr) {
          if (lastControl->accessibleName().isEmpty()) lastControl->setAccessibleName(text);
          label->setToolTip(lastControl->toolTip());
        }
        widget = label;
        break;
      }
      case ControlKind::Frame:
        previewFrame_ = new PreviewFrame(worker_.converter->previewBitmap().data(), this);
        previewFrame_->setAccessibleName(Tr(kPreviewFrameName));
        widget = previewFrame_;
        break;
      case ControlKind::PushButton: {
        auto* button = new QPushButton(text, this);
        if (control.id == resources::kConvertButton) connect(button, &QPushButton::clicked, this, &MainDialog::ConvertAll);
        if (control.id == resources::kExitButton) connect(button, &QPushButton::clicked, this, &MainDialog::OnExit);
        widget = button;
        break;
      }
      case ControlKind::GroupBox:
        groupBox = new QGroupBox(text, this);
        widget = groupBox;
        break;
      case ControlKind::RadioButton: {
        // Each option's buttons sit in the group box drawn around them. The
        // group's tooltip says what the option does; a button may have its
        // own. Assistive tools read the group's title and the tooltip.
        if (control.startsGroup) groupBox->setToolTip(TooltipOf(resources::kGroupTooltips, control.id));
        auto* button = new QRadioButton(text, groupBox);
        const QString tooltip = TooltipOf(resources::kControlTooltips, control.id);
        button->setToolTip(tooltip.isEmpty() ? groupBox->toolTip() : tooltip);
        button->setAccessibleDescription(groupBox->title() + '\n' + button->toolTip());
        if (control.startsGroup) {
          buttons = new QButtonGroup(this);
          buttons->setExclusive(true);
          connect(buttons, &QButtonGroup::idClicked, this, &MainDialog::OnOptionClicked);
        }
        buttons->addButton(button, control.id);
        if (control.id == resources::kCheckBitmapNo) noCheckBitmapButton_ = button;
        widget = button;
        break;
      }
      case ControlKind::ComboBox:
        colourCountBox_ = new QComboBox(this);
        colourCountBox_->setEditable(true);
        colourCountBox_->setInsertPolicy(QComboBox::NoInsert);
        colourCountBox_->setCompleter(nullptr);
        colourCountBox_->lineEdit()->setAcceptDrops(false);
        colourCountBox_->setToolTip(TooltipOf(resources::kControlTooltips, control.id));
        for (const char* item : resources::kColourCountItems) colourCountBox_->addItem(item);
        connect(colourCountBox_, &QComboBox::activated, this, &MainDialog::OnColourCountChosen);
        connect(colourCountBox_->lineEdit(), &QLineEdit::textEdited, this,
                &MainDialog::OnColourCountTyped);
        widget = colourCountBox_;
        break;
    }
    if (control.id != resources::kNoId) {
      widget->setObjectName(QStringLiteral("control%1").arg(control.id));
    }
    made.push_back({widget, &control});
    lastControl = widget;
  }
  // The colour count's edit field carries the box's name too.
  colourCountBox_->lineEdit()->setAccessibleName(colourCountBox_->accessibleName());

  DialogUnits units(font());
  const int lineHeight = fontMetrics().height();
  for (const Made& m : made) {
    const resources::ControlTemplate& c = *m.control;
    switch (c.kind) {
      case ControlKind::RadioButton:
      case ControlKind::PushButton:
        units.Fit(m.widget->sizeHint().width(), c.width, lineHeight, c.height);
        break;
      case ControlKind::Text:
      case ControlKind::ComboBox:
        units.Fit(m.widget->sizeHint().width(), c.width, 0, 0);
        break;
      case ControlKind::GroupBox: {
        // The title with the style's indent on both sides.
        const auto* box = static_cast<QGroupBox*>(m.widget);
        const int indent = style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, box);
        units.Fit(fontMetrics().horizontalAdvance(box->title()) + 2 * indent, c.width, 0, 0);
        break;
      }
      case ControlKind::ListBox:
      case ControlKind::Frame:
        break;
    }
  }

  QRect groupRect;
  for (const Made& m : made) {
    const resources::ControlTemplate& c = *m.control;
    QRect rect = units.Rect(c.x, c.y, c.width, c.height);
    switch (c.kind) {
      case ControlKind::GroupBox:
        groupRect = rect.adjusted(0, -units.Y(kGroupTitleUnits), 0, 0);
        rect = groupRect;
        break;
      case ControlKind::RadioButton:
        m.widget->setGeometry(rect.translated(-groupRect.topLeft()));
        continue;  // placed inside its group box, which carries it
      case ControlKind::Text:
        // A text line taller than the template's 8 units grows about its
        // middle, into the space that the template leaves around texts.
        if (rect.height() < lineHeight) {
          rect = QRect(rect.left(), rect.center().y() - lineHeight / 2, rect.width(), lineHeight);
        }
        break;
      case ControlKind::ComboBox:
        // The template's height includes the drop-down list.
        rect.setHeight(std::min(rect.height(), m.widget->sizeHint().height()));
        break;
      default:
        break;
    }
    if (c.kind == ControlKind::Frame) previewRect_ = rect;
    placements_.push_back({m.widget, rect});
  }

  // The dialog can be made lower, down to a preview frame of two fifths of
  // its height, so that it fits a 1280 x 720 screen with a panel; it never
  // grows past the template's size.
  defaultSize_ = QSize(units.X(resources::kDialogWidth), units.Y(resources::kDialogHeight));
  setMinimumSize(defaultSize_.width(), defaultSize_.height() - PreviewShrinkLimit());
  setMaximumSize(defaultSize_);
  resize(OpeningSize());
  PlaceControls(height());
}

QSize MainDialog::OpeningSize() const {
  // The default size, or as much of it as the screen has room for.
  const QScreen* screen = this->screen();
  int height = defaultSize_.height();
  if (screen != nullptr) height = std::min(height, screen->availableGeometry().height() - kFrameAllowanceHeight);
  return QSize(defaultSize_.width(), std::max(height, minimumHeight()));
}

int MainDialog::PreviewShrinkLimit() const { return previewRect_.height() * 3 / 5; }

void MainDialog::PlaceControls(int height) {
  // Only the preview frame changes size, keeping its shape and staying
  // centred under the list; the controls below it move up with the
  // dialog's lower edge.
  const int shrink = std::clamp(defaultSize_.height() - height, 0, PreviewShrinkLimit());
  const int previewHeight = previewRect_.height() - shrink;
  const int previewWidth = static_cast<int>(
      std::lround(static_cast<double>(previewHeight) * previewRect_.width() / previewRect_.height()));
  const QRect preview(previewRect_.left() + (previewRect_.width() - previewWidth) / 2, previewRect_.top(),
                      previewWidth, previewHeight);
  for (const Placement& placement : placements_) {
    if (placement.widget == previewFrame_) {
      placement.widget->setGeometry(preview);
    } else if (placement.rect.top() > previewRect_.bottom()) {
      placement.widget->setGeometry(placement.rect.translated(0, -shrink));
    } else {
      placement.widget->setGeometry(placement.rect);
    }
  }
}

void MainDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceControls(event->size().height());
}

void MainDialog::RefreshPreview() {
  // A refused file leaves the preview black.
  job::ConvertEntry(worker_, files_, previewIndex_, resizeMode_);
  DrawPreview();
  worker_.pool.Release();
}

void MainDialog::DrawPreview() { previewFrame_->repaint(); }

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
  if (paths.size() >= FileList::kLimit) {
    files_.Clear();
    ShowMessage(QString::fromStdString(job::Message(job::BatchMessage::kTooManyFiles)));
    worker_.pool.Release();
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
  switch (id) {
    case resources::kInterlaceOn: settings_.interlace = true; break;
    case resources::kInterlaceOff: settings_.interlace = false; break;
    case resources::kForceWhiteNo: settings_.forceWhite = false; break;
    case resources::kForceWhiteYes: settings_.forceWhite = true; break;
    case resources::kIntermediateOff: settings_.intermediateColours = false; break;
    case resources::kIntermediateOn: settings_.intermediateColours = true; break;
    case resources::kTilesOff: settings_.tiles = false; break;
    case resources::kTilesOn: settings_.tiles = true; break;
    case resources::kColourZeroBlackYes: settings_.colourZeroBlack = true; break;
    case resources::kColourZeroBlackNo: settings_.colourZeroBlack = false; break;
    case resources::kMethodA: settings_.paletteMode = PaletteMode::kA; break;
    case resources::kMethodB: settings_.paletteMode = PaletteMode::kB; break;
    case resources::kMethodC: settings_.paletteMode = PaletteMode::kC; break;
    case resources::kMethodD: settings_.paletteMode = PaletteMode::kD; break;
    case resources::kResizeNone: resizeMode_ = ResizeMode::kNone; break;
    case resources::kResizeFit: resizeMode_ = ResizeMode::kFit; break;
    case resources::kResizeFill: resizeMode_ = ResizeMode::kFill; break;
    default: return;  // the check-bitmap pair is read by the batch itself
  }
  RefreshPreview();
}

void MainDialog::OnColourCountChosen(int index) {
  settings_.colourCount = index + 2;
  RefreshPreview();
}

void MainDialog::OnColourCountTyped(const QString& text) {
  const long long value = ParseLikeAtoi(text.toLocal8Bit());
  if (value < 2 || value > 16) return;
  settings_.colourCount = static_cast<int32_t>(value);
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
