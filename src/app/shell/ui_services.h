#pragma once
// The shell's services to the engine on Qt: message and error boxes, the
// status hint, the code page and decimal separator of the system, the
// user's interrupting input and the views of the open documents.
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <cstdint>

#include "engine/services/shell_services.h"

namespace vel {

// The buttons of the engine's message-box flags: bit 0 asks for OK (with
// bit 1 also Cancel); bits 2 and 3 together for Yes and No (with bit 1 also
// Cancel); anything else gets OK.
QMessageBox::StandardButtons MessageBoxButtons(uint32_t flags);
// OK and Yes are the answers the engine counts as agreement.
bool IsAgreement(QMessageBox::StandardButton button);

// A message box over the owner (the caption defaults to the program's
// name); true for OK or Yes. keepBusy 0 marks the shell busy while it is
// open.
bool ShowMessage(uint32_t flags, const char16_t* text, QWidget* owner, int32_t keepBusy,
                 const char16_t* caption);
// The same over the main window.
bool ShowMessageOnMainWindow(int32_t keepBusy, const char16_t* caption, const char16_t* text,
                             uint32_t flags);
// Over the main window, with entry captionIndex of StringList::Message as its
// caption; the busy state is left alone.
bool ShowAlert(int32_t captionIndex, const char16_t* text, uint32_t flags);

// Set once start-up is complete: from then on the boxes are the program's
// own message box (error_dialog.h).
bool ShellStartupComplete();
void SetShellStartupComplete(bool complete);

// The charset row of a code page: the first row that carries it, else the
// Western row 3.
int32_t CharsetIndexOfCodePage(uint32_t codePage);
// The code page of the locale's character set (0 when it has none).
uint32_t LocaleCodePage();

class Modules;

class UiServices : public ShellServices {
 public:
  UiServices();

  // Owner of the boxes and holder of the status bar; null before it exists.
  void SetMainWindow(QMainWindow* window);
  QMainWindow* MainWindow() const { return mainWindow_; }

  int32_t GetUiCodePageIndex() override;
  char16_t DecimalSeparator() override { return decimalSeparator_; }
  void FlushPendingStatusText() override;
  void MarkStatusHintStale() override;
  void ClearStatusHintProvider() override;
  void FreeStatusHint() override;
  void ScheduleStatusText() override;
  void ForEachOpenDocumentSketch(void (*fn)(Sketch*, void*), void* data) override;
  void ReleaseViewOverlays(FrameworkDocument* document) override;
  void DropViewBuffers(FrameworkDocument* document) override;
  void FlushAllViewRedraws(FrameworkDocument* document) override;
  // The views follow a sketch's new extent with their scroll bars.
  void ScheduleScrollRangeUpdate(FrameworkDocument* document) override;
  bool ShowMessageBox(uint32_t flags, const char16_t* text, int32_t keepBusy,
                      const char16_t* title) override;
  int32_t ShowErrorBox(int32_t mode, const char16_t* text, const char16_t* caption,
                       int32_t helpTopic, int32_t keepBusy) override;
  bool UserInterrupted(int32_t kinds) override;
  // Long operations: the wait cursor, status message and progress window.
  void BeginLongOperation(int32_t messageIndex, int32_t range, int32_t cancellable,
                          LongOperation** out) override;
  bool PollLongOperation(LongOperation* operation, int32_t position) override;
  void EndLongOperation(LongOperation* operation) override;

 private:
  QWidget* Owner() const;

  char16_t decimalSeparator_;
  QPointer<QMainWindow> mainWindow_;
};

// Installs the services for the engine and the status bar as where status
// texts go; the window may follow later.
void InstallUiServices(Modules& modules, QMainWindow* mainWindow);
// Status texts go to the status bar of the services' main window.
void InstallStatusBarSink(Modules& modules);
UiServices& InstalledUiServices();
// The installed services' main window, or null.
QMainWindow* InstalledMainWindow();

}  // namespace vel
