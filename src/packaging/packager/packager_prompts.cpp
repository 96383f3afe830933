/*
 * Implements the packager's prompts with Qt's modal file dialogs and message boxes. Callers get
 * the implementation only as a PackagerPrompts pointer from MakeDialogPrompts and own it. It holds
 * no state, so each call stands alone.
 */
#include "packaging/packager/packager_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vel {

namespace {

class DialogPrompts : public PackagerPrompts {
 public:
  QString ChooseDocument(QWidget* parent) override {
    return QFileDialog::getOpenFileName(parent, QStringLiteral(u"请导入维创绘图文件"), QString(),
                                        QStringLiteral(u"维创绘图文件 (*.vel)"));
  }

  QString ChooseIcon(QWidget* parent) override {
    return QFileDialog::getOpenFileName(parent, QStringLiteral(u"打开图标文件"), QString(),
                                        QStringLiteral(u"图标文件 (*.ico)"));
  }

  void Inform(QWidget* parent, const QString& caption, const QString& text) override {
    // The box lives on the stack; exec() runs its own event loop and returns once the user has
    // closed it.
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
  }

  void About(QWidget* parent, const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.exec();
  }
};

}  // namespace

std::unique_ptr<PackagerPrompts> MakeDialogPrompts() {
  return std::make_unique<DialogPrompts>();
}

}  // namespace vel
