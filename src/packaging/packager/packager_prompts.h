#pragma once
// What the packager's window asks through other windows: the choice of a
// document and of an icon, and its message boxes. Tests answer in their place.
#include <QString>
#include <memory>

class QWidget;

namespace vel {

class PackagerPrompts {
 public:
  virtual ~PackagerPrompts() = default;
  // Each answers an empty path when the user cancels.
  virtual QString ChooseDocument(QWidget* parent) = 0;
  virtual QString ChooseIcon(QWidget* parent) = 0;
  // A message box with an OK button, owned by `parent`.
  virtual void Inform(QWidget* parent, const QString& caption, const QString& text) = 0;
  // The same with the information sign, for the About box.
  virtual void About(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// File dialogs and message boxes.
std::unique_ptr<PackagerPrompts> MakeDialogPrompts();

}  // namespace vel
