#include "ui/main_dialog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QUrl>
#include <vector>

#include "job/messages.h"
#include "resources/app_icon.h"
#include "resources/dialog_template.h"
#include "ui/dialog_font.h"
#include "ui/preview_frame.h"

namespace pixolo {

namespace {

using resources::ControlKind;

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

// The local files among the dropped URLs, in the order delivered.
QStringList LocalFiles(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  const QList<QUrl> urls = mime->urls();
  paths.reserve(urls.size());
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  return paths;
}

bool HasLocalFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return false;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

}  // namespace

MainDialog::MainDialog(QWidget* parent)
    : QDialog(parent), worker_(files_, settings_),
      icon_(resources::AppIcon()) {
  setWindowTitle(QString::fromUtf8(resources::kDialogCaption));
  setModal(true);
  setFont(DialogFont());
  BuildControls();

  // Set-up: icon, drop target, the start states of the options (which are the
  // start values of the settings) and a black preview.
  setWindowIcon(icon_);
  setAcceptDrops(true);
  for (int id : {1004, 1006, 1008, 1010, 1012, 1015, 1019, 1021}) {
    findChild<QRadioButton*>(QStringLiteral("control%1").arg(id))->setChecked(true);
  }
  colourCountBox_->setCurrentIndex(2);
  worker_.converter->previewBitmap.fill(0);
}

MainDialog::~MainDialog() = default;

void MainDialog::BuildControls() {
  const DialogUnits units(font());
  setFixedSize(units.X(resources::kDialogWidth), units.Y(resources::kDialogHeight));

  QGroupBox* groupBox = nullptr;
  QRect groupRect;
  QButtonGroup* buttons = nullptr;
  QWidget* lastControl = nullptr;
  for (const resources::ControlTemplate& control : resources::kDialogControls) {
    const QString text = QString::fromUtf8(control.text);
    const QRect rect = units.Rect(control.x, control.y, control.width, control.height);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::ListBox: {
        fileListBox_ = new QListWidget(this);
        fileListBox_->setSelectionMode(QAbstractItemView::SingleSelection);
        fileListBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fileListBox_->setTextElideMode(Qt::ElideLeft);
        widget = fileListBox_;
        break;
      }
      case ControlKind::Text: {
        auto* label = new QLabel(text, this);
        // The text names the control before it, for assistive tools.
        label->setBuddy(lastControl);
        widget = label;
        break;
      }
      case ControlKind::Frame:
        previewFrame_ = new PreviewFrame(worker_.converter->previewBitmap.data(), this);
        widget = previewFrame_;
        break;
      case ControlKind::PushButton: {
        auto* button = new QPushButton(text, this);
        if (control.id == 1002) connect(button, &QPushButton::clicked, this, &MainDialog::ConvertAll);
        if (control.id == 1003) connect(button, &QPushButton::clicked, this, &MainDialog::OnExit);
        widget = button;
        break;
      }
      case ControlKind::GroupBox:
        groupBox = new QGroupBox(text, this);
        // This style draws the title above the frame rather than on its top
        // line: the box starts a little higher to keep the frame clear of
        // the first row of buttons.
        groupRect = rect.adjusted(0, -units.Y(3), 0, 0);
        widget = groupBox;
        break;
      case ControlKind::RadioButton: {
        // Each option's buttons sit in the group box drawn around them.
        auto* button = new QRadioButton(text, groupBox);
        button->setGeometry(rect.translated(-groupRect.topLeft()));
        button->setAccessibleDescription(groupBox->title());
        if (control.startsGroup) {
          buttons = new QButtonGroup(this);
          buttons->setExclusive(true);
          connect(buttons, &QButtonGroup::idClicked, this, &MainDialog::OnOptionClicked);
        }
        buttons->addButton(button, control.id);
        if (control.id == 1019) noCheckBitmapButton_ = button;
        button->setObjectName(QStringLiteral("control%1").arg(control.id));
        lastControl = button;
        continue;
      }
      case ControlKind::ComboBox: {
        colourCountBox_ = new QComboBox(this);
        colourCountBox_->setEditable(true);
        colourCountBox_->setInsertPolicy(QComboBox::NoInsert);
        colourCountBox_->setCompleter(nullptr);
        colourCountBox_->lineEdit()->setAcceptDrops(false);
        for (const char* item : resources::kColourCountItems) colourCountBox_->addItem(item);
        connect(colourCountBox_, &QComboBox::activated, this, &MainDialog::OnColourCountChosen);
        connect(colourCountBox_->lineEdit(), &QLineEdit::textEdited, this,
                &MainDialog::OnColourCountTyped);
        widget = colourCountBox_;
        break;
      }
    }
    widget->setGeometry(control.kind == ControlKind::GroupBox ? groupRect : rect);
    if (control.kind == ControlKind::ComboBox) {
      // The template's height includes the drop-down list.
      widget->resize(rect.width(), std::min(rect.height(), widget->sizeHint().height()));
    }
    if (control.id != resources::kNoId) {
      widget->setObjectName(QStringLiteral("control%1").arg(control.id));
    }
    lastControl = widget;
  }
}

void MainDialog::RefreshPreview() {
  if (!job::ConvertEntry(worker_, files_, 0, resizeMode_).ok()) {
    worker_.converter->previewBitmap.fill(0);
  }
  DrawPreview();
  worker_.pool.Release();
}

void MainDialog::DrawPreview() { previewFrame_->repaint(); }

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (HasLocalFile(event->mimeData())) event->acceptProposedAction();
}

void MainDialog::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  OnDropFiles(paths);
}

void MainDialog::OnDropFiles(const QStringList& paths) {
  if (busy_) return;
  fileListBox_->clear();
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

void MainDialog::OnOptionClicked(int id) {
  switch (id) {
    case 1004: settings_.interlace = 1; break;
    case 1005: settings_.interlace = 0; break;
    case 1006: settings_.forceWhite = 0; break;
    case 1007: settings_.forceWhite = 1; break;
    case 1008: settings_.intermediateColours = 0; break;
    case 1009: settings_.intermediateColours = 1; break;
    case 1010: settings_.tiles = 0; break;
    case 1011: settings_.tiles = 1; break;
    case 1012: settings_.colourZeroBlack = 1; break;
    case 1013: settings_.colourZeroBlack = 0; break;
    case 1015: settings_.paletteMode = 0; break;
    case 1016: settings_.paletteMode = 1; break;
    case 1017: settings_.paletteMode = 2; break;
    case 1018: settings_.paletteMode = 3; break;
    case 1021: resizeMode_ = ResizeMode::kNone; break;
    case 1022: resizeMode_ = ResizeMode::kFit; break;
    case 1023: resizeMode_ = ResizeMode::kFill; break;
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
  box.exec();
}

}  // namespace pixolo
