#include "ui/accessible_names.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace pixolo {

namespace {

class NamedComboBox : public QAccessibleWidget {
 public:
  explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  // Children: the drop-down list, then the edit field.
  int childCount() const override { return box()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->isEditable()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == box()->view()) return 0;
    if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QLineEdit* edit = box()->isEditable() ? box()->lineEdit() : nullptr;
    if (edit != nullptr && edit->rect().contains(edit->mapFromGlobal(QPoint(x, y)))) return child(1);
    return nullptr;
  }
  // The box passes its focus to the edit field.
  QAccessibleInterface* focusChild() const override {
    return box()->isEditable() ? child(1) : nullptr;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && !box()->accessibleName().isEmpty()) return box()->accessibleName();
    if (t == QAccessible::Value || t == QAccessible::Name) {
      return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
    }
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = box()->view()->isVisible();
    s.editable = box()->isEditable();
    return s;
  }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  QString localizedActionDescription(const QString& action) const override {
    if (action == showMenuAction() || action == pressAction()) {
      return QComboBox::tr("Open the combo box selection popup");
    }
    return {};
  }
  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) return;
    if (box()->view()->isVisible()) {
      box()->hidePopup();
    } else {
      box()->showPopup();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QComboBox* box() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* NamedComboBoxFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("QComboBox")) return nullptr;
  auto* box = qobject_cast<QComboBox*>(object);
  if (box == nullptr || !box->isEditable()) return nullptr;
  return new NamedComboBox(box);
}

}  // namespace

void InstallComboBoxNames() {
  static const bool installed = [] {
    QAccessible::installFactory(&NamedComboBoxFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace pixolo
