#include "app/shell/menu_qt.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>
#include <utility>

#include "commands/command_rows.h"

namespace vel {
namespace {

// Both texts ride on the action so the Shift state can switch between them
// without going back to the model.
constexpr char kPlainTextProperty[] = "velPlainText";
constexpr char kShiftTextProperty[] = "velShiftText";

void AddItems(QMenu* menu, const MenuModel& model, MenuHandle handle, const CommandSink& run,
              int32_t depth);

QAction* MakeAction(QObject* parent, const MenuItem& item, const CommandSink& run) {
  auto* action = new QAction(ToQString(item.text), parent);
  action->setData(QVariant::fromValue(item.id));
  action->setEnabled(item.enabled);
  if (item.checked) {
    action->setCheckable(true);
    action->setChecked(true);
  }
  action->setProperty(kPlainTextProperty, action->text());
  if (!item.alternateText.empty()) {
    action->setProperty(kShiftTextProperty, ToQString(item.alternateText));
  }
  uint32_t id = item.id;
  QObject::connect(action, &QAction::triggered, action, [run, id, action] {
    // The item runs the form it showed, whatever Shift does by the click.
    const QVariant shiftText = action->property(kShiftTextProperty);
    if (shiftText.isValid())
      SetCommandAlternateMode(action->text() == shiftText.toString() ? 1 : 0);
    if (run) run(id);
  });
  return action;
}

void AddItem(QMenu* menu, const MenuModel& model, const MenuItem& item, const CommandSink& run,
             int32_t depth) {
  switch (item.kind) {
    case MenuItemKind::kSeparator:
      menu->addSeparator();
      break;
    case MenuItemKind::kPopup: {
      QMenu* sub = menu->addMenu(ToQString(item.text));
      AddItems(sub, model, item.submenu, run, depth + 1);
      // A popup with nothing in it yet would open on nothing.
      sub->setEnabled(item.enabled && !sub->isEmpty());
      break;
    }
    case MenuItemKind::kCommand:
    case MenuItemKind::kColorSwatch:
      // Swatches are drawn by the colour menu's owner; they carry only
      // their id here.
      menu->addAction(MakeAction(menu, item, run));
      break;
  }
}

void AddItems(QMenu* menu, const MenuModel& model, MenuHandle handle, const CommandSink& run,
              int32_t depth) {
  // Built menus are trees of a bounded depth; this guards a model that was
  // made to hold itself.
  constexpr int32_t kMaxDepth = 64;
  if (depth > kMaxDepth) return;
  for (int32_t i = 0; i < model.ItemCount(handle); ++i) {
    AddItem(menu, model, *model.Item(handle, i), run, depth);
  }
}

void ApplyShiftFormsTo(const QList<QAction*>& actions, bool shift) {
  for (QAction* action : actions) {
    if (QMenu* sub = action->menu()) ApplyShiftFormsTo(sub->actions(), shift);
    QVariant alternate = action->property(kShiftTextProperty);
    if (!alternate.isValid()) continue;
    action->setText(shift ? alternate.toString() : action->property(kPlainTextProperty).toString());
  }
}

}  // namespace

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Takes out everything a widget's menus show. The submenus that the last
// fill made are the widget's children and would outlive clear(); they go
// too (later, as one of them may be running the rebuild).
template <typename Widget>
void ClearMenus(Widget* widget) {
  // The submenus are found before clear(), which deletes the widget's own
  // actions.
  QList<QMenu*> submenus;
  for (QAction* action : widget->actions()) {
    QMenu* sub = action->menu();
    if (sub != nullptr && sub->parent() == widget) submenus.append(sub);
  }
  widget->clear();
  for (QMenu* sub : submenus) sub->deleteLater();
}

void PopulateMenuBar(QMenuBar* bar, const MenuModel& model, MenuHandle root,
                     const CommandSink& run) {
  ClearMenus(bar);
  for (int32_t i = 0; i < model.ItemCount(root); ++i) {
    const MenuItem& item = *model.Item(root, i);
    if (item.kind == MenuItemKind::kPopup) {
      QMenu* menu = bar->addMenu(ToQString(item.text));
      menu->setEnabled(item.enabled);
      AddItems(menu, model, item.submenu, run, 1);
    } else if (item.kind == MenuItemKind::kSeparator) {
      bar->addSeparator();
    } else {
      bar->addAction(MakeAction(bar, item, run));
    }
  }
}

void PopulateMenu(QMenu* menu, const MenuModel& model, MenuHandle handle, const CommandSink& run) {
  ClearMenus(menu);
  AddItems(menu, model, handle, run, 0);
}

void ApplyShiftForms(QMenuBar* bar, bool shift) {
  ApplyShiftFormsTo(bar->actions(), shift);
}

void SetCommandItemText(QAction* action, const QString& text) {
  if (action == nullptr) return;
  action->setText(text);
  action->setProperty(kPlainTextProperty, text);
  action->setProperty(kShiftTextProperty, QVariant());
}

QKeySequence AcceleratorKeySequence(const Accelerator& accel) {
  int key = accel.key;
  switch (accel.key) {
    case kAccelKeyDelete:
      key = Qt::Key_Delete;
      break;
    case kAccelKeyUp:
      key = Qt::Key_Up;
      break;
    case kAccelKeyDown:
      key = Qt::Key_Down;
      break;
    default:
      break;  // letters and other characters are their own Qt keys
  }
  Qt::KeyboardModifiers modifiers;
  if (accel.modifiers & kAccelCtrl) modifiers |= Qt::ControlModifier;
  if (accel.modifiers & kAccelShift) modifiers |= Qt::ShiftModifier;
  if (accel.modifiers & kAccelAlt) modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

uint32_t CommandForKey(const MenuBuilder& builder, int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  const bool alt = modifiers.testFlag(Qt::AltModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  if (ctrl && !alt && key >= Qt::Key_A && key <= Qt::Key_Z) {
    return builder.FindLetterCommand(static_cast<char16_t>(key), shift);
  }
  // Qt's keys of the punctuation the Alt lookups know are their characters.
  if (alt && !ctrl && key > 0 && key < 0x80) {
    return builder.FindAltKeyCommand(static_cast<char16_t>(key));
  }
  return 0;
}

MenuShortcuts::MenuShortcuts(QWidget* window, const MenuBuilder* builder, CommandSink run)
    : QObject(window), window_(window), builder_(builder), run_(std::move(run)) {
  qApp->installEventFilter(this);
}

MenuShortcuts::~MenuShortcuts() {
  qApp->removeEventFilter(this);
  for (QShortcut* shortcut : shortcuts_) delete shortcut;
}

void MenuShortcuts::Rebuild() {
  for (QShortcut* shortcut : shortcuts_) delete shortcut;
  shortcuts_.clear();
  for (const Accelerator& accel : builder_->AcceleratorTable()) {
    auto* shortcut = new QShortcut(AcceleratorKeySequence(accel), window_);
    shortcut->setContext(Qt::WindowShortcut);
    uint32_t id = accel.command;
    connect(shortcut, &QShortcut::activated, this, [this, id] {
      if (run_) run_(id);
    });
    shortcuts_.push_back(shortcut);
  }
}

bool MenuShortcuts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != window_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  uint32_t id = CommandForKey(*builder_, key->key(), key->modifiers());
  if (id == 0) return false;
  if (run_) run_(id);
  return true;
}

}  // namespace vel
