// The dialog's layout: its controls made from the template
// (resources/dialog_template.h) with their texts and tooltips, and placed in
// pixels for the dialog's font and size.
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "i18n/marker.h"
#include "i18n/translate.h"
#include "resources/dialog_template.h"
#include "resources/dialog_tooltips.h"
#include "ui/accessible_names.h"
#include "ui/dialog_font.h"
#include "ui/main_dialog.h"
#include "ui/preview_frame.h"
#include "ui/translations.h"

namespace pixolo {

namespace {

using resources::ControlKind;

// TRANSLATORS: what assistive tools call the preview frame, which has no
// caption: the picture converted with the current options.
constexpr char kPreviewFrameName[] = N_("プレビュー");

// TRANSLATORS: the button that opens the file chooser, like Ctrl+O.
constexpr char kOpenButtonText[] = N_("開く…");

// TRANSLATORS: shown inside the empty file list: the three ways to put files
// into it. Name the open button as it reads in your language.
constexpr char kEmptyListCaption[] = N_("ここにファイルをドロップ、開く… (Ctrl+O) または貼り付け (Ctrl+V)");

// TRANSLATORS: what assistive tools call the open button: what it does.
constexpr char kOpenButtonName[] = N_("ファイルを開く");

// TRANSLATORS: the tooltip of the colour count's field when what it holds is
// not the count in force; %s is that count.
constexpr char kColourCountInForce[] = N_("使用色数は %s です（2〜16 の数を入力して下さい）");

// The text colour of a field whose text is not in force.
constexpr QRgb kErrorTextColour = 0xc01c28;

// A control beyond the template, in dialog units, in the row of サイズ調整
// under the exit button.
constexpr int kOpenButtonX = 280;
constexpr int kOpenButtonY = 490;
constexpr int kOpenButtonWidth = 50;
constexpr int kOpenButtonHeight = 16;

// Room around the dialog for the window manager's title bar and borders,
// when the dialog chooses the size it opens at.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 48;

// The template's group boxes start this many units higher than their place,
// so that the title, which this style draws above the frame, leaves the
// frame clear of the first row of buttons.
constexpr int kGroupTitleUnits = 3;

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

}  // namespace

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
        previewFrame_ = new PreviewFrame(converter_.preview(), this);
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
        // After the count has changed.
        connect(colourCountBox_, &QComboBox::activated, this, &MainDialog::ShowColourCountInForce);
        connect(colourCountBox_->lineEdit(), &QLineEdit::textEdited, this,
                &MainDialog::ShowColourCountInForce);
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

  // The ways to add files, said inside the list while it is empty.
  emptyListCaption_ = new QLabel(Tr(kEmptyListCaption), fileListBox_->viewport());
  emptyListCaption_->setAlignment(Qt::AlignCenter);
  emptyListCaption_->setWordWrap(true);
  emptyListCaption_->setForegroundRole(QPalette::PlaceholderText);
  emptyListCaption_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* captionLayout = new QVBoxLayout(fileListBox_->viewport());
  captionLayout->addWidget(emptyListCaption_);
  fileListBox_->setAccessibleDescription(emptyListCaption_->text());
  // The caption is the connections' context: they end with it, before the
  // list's model goes.
  QAbstractItemModel* model = fileListBox_->model();
  QLabel* caption = emptyListCaption_;
  const auto showCaption = [model, caption] { caption->setVisible(model->rowCount() == 0); };
  connect(model, &QAbstractItemModel::rowsInserted, caption, showCaption);
  connect(model, &QAbstractItemModel::rowsRemoved, caption, showCaption);
  connect(model, &QAbstractItemModel::modelReset, caption, showCaption);

  // The file chooser's button, in the row below the options.
  openButton_ = new QPushButton(Tr(kOpenButtonText), this);
  openButton_->setObjectName(QStringLiteral("openButton"));
  openButton_->setAccessibleName(Tr(kOpenButtonName));
  openButton_->setToolTip(QStringLiteral("%1 (%2)").arg(
      Tr(kOpenButtonName), QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText)));
  connect(openButton_, &QPushButton::clicked, this, &MainDialog::ChooseFiles);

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
  units.Fit(openButton_->sizeHint().width(), kOpenButtonWidth, lineHeight, kOpenButtonHeight);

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
  placements_.push_back(
      {openButton_, units.Rect(kOpenButtonX, kOpenButtonY, kOpenButtonWidth, kOpenButtonHeight)});

  // The dialog can be made lower, down to a preview frame of two fifths of
  // its height, so that it fits a 1280 x 720 screen with a panel; it never
  // grows past the template's size.
  defaultSize_ = QSize(units.X(resources::kDialogWidth), units.Y(resources::kDialogHeight));
  setMinimumSize(defaultSize_.width(), defaultSize_.height() - PreviewShrinkLimit());
  setMaximumSize(defaultSize_);
  resize(OpeningSize());
  PlaceControls(height());
}

void MainDialog::ShowColourCountInForce() {
  QLineEdit* field = colourCountBox_->lineEdit();
  const QString inForce = QString::number(options_.settings.colourCount);
  QPalette palette = colourCountBox_->palette();
  if (field->text().trimmed() == inForce) {
    field->setToolTip({});
    field->setAccessibleDescription({});
  } else {
    palette.setColor(QPalette::Text, QColor(kErrorTextColour));
    const QString tip = QString::fromStdString(i18n::Format(i18n::Translate(kColourCountInForce), {inForce.toStdString()}));
    field->setToolTip(tip);
    field->setAccessibleDescription(tip);
  }
  field->setPalette(palette);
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

}  // namespace pixolo
