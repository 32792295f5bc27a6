// The dialog as it opens and as it is sized: its controls and their start
// states, the icon, the font, room for every text on each screen and in each
// language, the smallest size, and the names assistive tools read.
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>
#include <cstdlib>

#include "resources/app_icon.h"
#include "resources/dialog_template.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/converter_app.h"

using pixolo::test::At;
using pixolo::test::MessageBoxAnswerer;
using pixolo::test::PreviewIsBlack;

class MainDialogLayoutTest : public pixolo::test::MainDialogFixture {
  Q_OBJECT

 private slots:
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
    // Every count the conversion takes.
    QCOMPARE(combo->count(), 15);
    for (int i = 0; i < combo->count(); ++i) QCOMPARE(combo->itemText(i), QString::number(i + 2));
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
    // The open button shares the row, right of the group and under the
    // exit button.
    auto* open = dialog_->findChild<QPushButton*>(QStringLiteral("openButton"));
    QVERIFY(open != nullptr && open->isVisible());
    QVERIFY(open->geometry().left() > resizeBox->geometry().right());
    QVERIFY(open->geometry().top() > Control<QPushButton>(1003)->geometry().bottom());
    QVERIFY(dialog_->rect().contains(open->geometry()));
    for (QWidget* widget : dialog_->findChildren<QWidget*>()) {
      if (widget->parentWidget() != dialog_.get() || widget == resizeBox || widget == open ||
          !widget->isVisible()) {
        continue;
      }
      QVERIFY2(widget->geometry().bottom() < resizeBox->geometry().top(),
               qPrintable(widget->objectName()));
    }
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
};

int main(int argc, char** argv) { return pixolo::test::RunDialogTests<MainDialogLayoutTest>(argc, argv); }

#include "main_dialog_layout_test.moc"
