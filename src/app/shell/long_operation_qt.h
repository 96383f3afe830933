#pragma once
// Long-operation feedback on Qt: the application's override cursor, the
// status-bar message and the progress window, which disables its owner (the
// active modal window, else the main window) while it is up.
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "dialogs/messages/delay_dialog.h"
#include "app/shell/long_operation.h"

namespace vel {

class Modules;

class QtLongOperationFeedback : public LongOperationFeedback {
 public:
  explicit QtLongOperationFeedback(QWidget* mainWindow = nullptr);
  ~QtLongOperationFeedback() override;

  void SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }
  DelayDialog* Window() const { return window_.data(); }

  void SetCursor(bool wait) override;
  void RestoreCursor() override;
  void ShowStatusMessage(const std::u16string* message) override;
  void RemoveStatusMessage() override;
  bool CreateProgressWindow(const std::u16string& title, int32_t range, bool cancellable) override;
  void UpdateProgressWindow(int32_t position) override;
  void DestroyProgressWindow() override;

 private:
  QPointer<QWidget> mainWindow_;
  // Tracked: the window goes with its owner should that close first.
  QPointer<DelayDialog> window_;
  QPointer<QWidget> disabledOwner_;
  bool cursorPushed_ = false;
  // The main window's own cursor, put back when the window goes.
  bool mainHadCursor_ = false;
  QCursor mainCursor_;
};

// Installs the feedback for the program's lifetime; the main window may
// follow later (null while there is none).
void InstallQtLongOperationFeedback(Modules& modules, QWidget* mainWindow);

}  // namespace vel
