#pragma once
// The built menus on screen: the menu model becomes QMenu and QAction
// items, the accelerator table QShortcuts, and the keys the table cannot
// hold (Shift+Ctrl+letter, Alt+punctuation) are caught by a key filter that
// asks the builder's lookups. Chosen items and keys report the command id.
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "commands/menu_builder.h"
#include "commands/menu_model.h"

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;
class QWidget;

namespace vel {

using CommandSink = std::function<void(uint32_t id)>;

QString ToQString(const std::u16string& text);

// Replaces what the bar holds with the model's menus below root.
void PopulateMenuBar(QMenuBar* bar, const MenuModel& model, MenuHandle root,
                     const CommandSink& run);
// Fills one menu (and its submenus) from a model menu.
void PopulateMenu(QMenu* menu, const MenuModel& model, MenuHandle handle, const CommandSink& run);

// Shows the Shift form of every item that has one (shift true) or the plain
// text again, throughout the bar.
void ApplyShiftForms(QMenuBar* bar, bool shift);
// Gives an item a new text of its own state, which Shift no longer swaps.
void SetCommandItemText(QAction* action, const QString& text);

QKeySequence AcceleratorKeySequence(const Accelerator& accel);

// The command of a key press that the accelerator table does not hold:
// Ctrl (+ Shift) + letter through the letter lookup, Alt + character
// through the Alt lookup; 0 when none.
uint32_t CommandForKey(const MenuBuilder& builder, int key, Qt::KeyboardModifiers modifiers);

// One QShortcut per entry of the builder's accelerator table on the window,
// plus the key filter for the lookups. Rebuild after every menu build.
class MenuShortcuts : public QObject {
 public:
  MenuShortcuts(QWidget* window, const MenuBuilder* builder, CommandSink run);
  ~MenuShortcuts() override;
  MenuShortcuts(const MenuShortcuts&) = delete;
  MenuShortcuts& operator=(const MenuShortcuts&) = delete;

  void Rebuild();
  const std::vector<QShortcut*>& Shortcuts() const { return shortcuts_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  const MenuBuilder* builder_;
  CommandSink run_;
  std::vector<QShortcut*> shortcuts_;
};

}  // namespace vel
