/*
 * Implements the engine's shell services on Qt: message boxes, status text, view upkeep, long
 * operations and the check for a user's interruption. InstallUiServices creates the one service
 * object, gives it the main window and registers it with the modules; it must run before
 * InstalledUiServices is used. Message boxes take one of two paths, the program's own ErrorDialog
 * once start-up is complete and a plain QMessageBox before that. Most other methods pass straight
 * on to free functions.
 */
#include "app/shell/ui_services.h"

#include <langinfo.h>
#include <strings.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMainWindow>
#include <QStatusBar>
#include <array>
#include <cstring>
#include <string>

#include "dialogs/messages/error_dialog.h"
#include "app/shell/idle_work.h"
#include "app/shell/long_operation.h"
#include "app/shell/open_documents.h"
#include "app/shell/program_name.h"
#include "app/shell/status_hint.h"
#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/charset.h"
#include "engine/strings/message_table.h"
#include "view/view_updates.h"

namespace vel {
namespace {

constexpr uint32_t kFlagOk = 0x1;
constexpr uint32_t kFlagCancel = 0x2;
constexpr uint32_t kFlagsYesNo = 0xC;
constexpr int32_t kWesternCharsetIndex = 3;
constexpr int32_t kErrorBoxOk = 1;

QString FromUtf16(const char16_t* text) {
  return text != nullptr ? QString::fromUtf16(text) : QString();
}

// Repeats the service's main window for ShowInStatusBar, which is a plain function and receives
// only the text. The window is not owned.
QMainWindow* g_statusWindow = nullptr;

void ShowInStatusBar(const std::u16string& text) {
  if (g_statusWindow == nullptr) return;
  QStatusBar* bar = g_statusWindow->statusBar();
  bar->showMessage(QString::fromStdU16String(text));
  // Paints at once instead of waiting for the event loop, so the text appears even when the caller
  // goes on working.
  bar->repaint();
}

// Takes the input events the caller watches out of the queue: a press and
// everything up to its release, so that the widget under the pointer sees
// neither.
class InterruptFilter : public QObject {
 public:
  explicit InterruptFilter(int32_t kinds) : kinds_(kinds) {}
  bool Interrupted() const { return interrupted_; }
  bool Waiting() const { return awaited_ != QEvent::None; }

 protected:
  // Passes through three states. Until a watched press arrives, everything goes through; from the
  // press to its release, all mouse button, mouse move and key events are swallowed; afterwards
  // everything goes through again. With Escape watched, for example, its press is taken, mouse
  // moves are dropped, and the key release ends the wait.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (awaited_ != QEvent::None) {
      if (type == awaited_) awaited_ = QEvent::None;
      // The awaited release is itself an input event, so it is swallowed too, although the wait
      // has just ended.
      return IsInput(type);
    }
    if (interrupted_) return false;
    if (type == QEvent::MouseButtonPress && (kinds_ & kInterruptClick)) {
      return Take(QEvent::MouseButtonRelease);
    }
    if (type == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A key held down since before the check does not count as a key press, but a repeating
      // Escape still counts under kInterruptEscape.
      if ((kinds_ & kInterruptKey) && !key->isAutoRepeat()) return Take(QEvent::KeyRelease);
      if ((kinds_ & kInterruptEscape) && key->key() == Qt::Key_Escape)
        return Take(QEvent::KeyRelease);
    }
    return false;
  }

 private:
  static bool IsInput(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
           type == QEvent::KeyPress || type == QEvent::KeyRelease;
  }
  // Returning true tells Qt that the event is dealt with, which keeps it from the watched widget.
  bool Take(QEvent::Type until) {
    interrupted_ = true;
    awaited_ = until;
    return true;
  }

  int32_t kinds_;
  bool interrupted_ = false;
  QEvent::Type awaited_ = QEvent::None;
};

UiServices* g_installed = nullptr;
// Whether start-up has completed.
struct StartupProgress {
  bool startupComplete = false;
};

// The flag belongs to the current workspace, so both the setter and the getter act on whichever
// workspace is current at the call.
StartupProgress& StartupProgressOf() {
  return CurrentWorkspace().Part<StartupProgress>();
}

}  // namespace

// Returns true only for OK or Yes. An empty or null caption is replaced by the program's name. The
// busy scope lives until the function returns and so covers the whole time the box is open.
bool ShowMessage(uint32_t flags, const char16_t* text, QWidget* owner, int32_t keepBusy,
                 const char16_t* caption) {
  ShellBusyScope busy(keepBusy != 0);
  QString title = FromUtf16(caption);
  if (title.isEmpty()) title = ProgramDisplayName();
  if (ShellStartupComplete()) {
    ErrorDialog dialog(title, owner, FromUtf16(text), ErrorDialogFlags(flags), 0);
    const int32_t answer = dialog.Run();
    return answer == kErrorOk || answer == kErrorYes;
  }
  // Every button set the engine asks for carries the warning icon.
  QMessageBox box(QMessageBox::Warning, title, FromUtf16(text), MessageBoxButtons(flags), owner);
  box.exec();
  // A box closed without a button gives NoButton, which does not count as agreement.
  return IsAgreement(box.standardButton(box.clickedButton()));
}

bool ShellStartupComplete() {
  return StartupProgressOf().startupComplete;
}

void SetShellStartupComplete(bool complete) {
  StartupProgressOf().startupComplete = complete;
}

// The owner is the main window even while a modal dialog is open; UiServices::ShowMessageBox
// prefers the dialog.
bool ShowMessageOnMainWindow(int32_t keepBusy, const char16_t* caption, const char16_t* text,
                             uint32_t flags) {
  return ShowMessage(flags, text, InstalledMainWindow(), keepBusy, caption);
}

bool ShowAlert(int32_t captionIndex, const char16_t* text, uint32_t flags) {
  // Filled with zeros, so if no caption is written the string is empty and ShowMessage uses the
  // program's name.
  std::array<char16_t, kListStringBufferBytes> caption{};
  LoadListString(StringList::Message, captionIndex, caption.data(),
                 static_cast<int32_t>(caption.size()));
  return ShowMessage(flags, text, InstalledMainWindow(), 1, caption.data());
}

// OK takes precedence over Yes and No, which need both of their bits. So 0x3 gives OK and Cancel,
// 0xC gives Yes and No, and 0xE adds Cancel to these. Anything else gives OK alone: 0x4 does, and
// so does 0x2, whose Cancel is dropped.
QMessageBox::StandardButtons MessageBoxButtons(uint32_t flags) {
  const bool cancel = (flags & kFlagCancel) != 0;
  if (flags & kFlagOk) {
    return cancel ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok;
  }
  if ((flags & kFlagsYesNo) == kFlagsYesNo) {
    return cancel ? (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                  : (QMessageBox::Yes | QMessageBox::No);
  }
  return QMessageBox::Ok;
}

bool IsAgreement(QMessageBox::StandardButton button) {
  return button == QMessageBox::Ok || button == QMessageBox::Yes;
}

// The first row with the code page wins. Zero, which LocaleCodePage returns for a character set it
// does not know, and a code page without a row both give the Western index.
int32_t CharsetIndexOfCodePage(uint32_t codePage) {
  if (codePage == 0) return kWesternCharsetIndex;
  const auto table = CharsetTable();
  for (int32_t row = 0; row < kCharsetCount; ++row) {
    if (table[row].codePage == codePage) return row;
  }
  return kWesternCharsetIndex;
}

uint32_t LocaleCodePage() {
  // Linux has no ANSI code page; the locale's character set stands in.
  struct Known {
    const char* name;
    uint32_t codePage;
  };
  // Several names may share a code page: GB18030, GBK and GB2312 all give 936. ANSI_X3.4-1968 is
  // the name glibc reports for the plain C locale.
  static constexpr Known kKnown[] = {
      {"UTF-8", 65001},     {"ANSI_X3.4-1968", 1252},
      {"ISO-8859-1", 1252}, {"CP1252", 1252},
      {"GB18030", 936},     {"GBK", 936},
      {"GB2312", 936},      {"BIG5", 950},
      {"SHIFT_JIS", 932},   {"EUC-KR", 949},
      {"CP1251", 1251},     {"KOI8-R", 20866},
      {"ISO-8859-7", 1253},
  };
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return 0;
  for (const Known& known : kKnown) {
    if (strcasecmp(codeset, known.name) == 0) return known.codePage;
  }
  return 0;
}

UiServices::UiServices() {
  // Probed once: the engine formats numbers with it from start-up on.
  const QString point = QLocale().decimalPoint();
  // Keeps only the first UTF-16 unit of the separator, and a full stop when the locale gives none.
  decimalSeparator_ = point.isEmpty() ? u'.' : static_cast<char16_t>(point.at(0).unicode());
}

void UiServices::SetMainWindow(QMainWindow* window) {
  mainWindow_ = window;
  g_statusWindow = window;
}

void InstallStatusBarSink(Modules& modules) {
  modules.Hooks<StatusTextSinkHook>().Install({&ShowInStatusBar});
}

int32_t UiServices::GetUiCodePageIndex() {
  return CharsetIndexOfCodePage(LocaleCodePage());
}

void UiServices::FlushPendingStatusText() {
  // The qualifier is needed here and in the forwarding methods below: the plain name would find
  // the member itself, which would then call itself without end.
  vel::FlushPendingStatusText();
}

void UiServices::MarkStatusHintStale() {
  vel::MarkStatusHintStale();
}

void UiServices::ClearStatusHintProvider() {
  vel::ClearStatusHintProvider();
}

void UiServices::FreeStatusHint() {
  vel::FreeStatusHint();
}

void UiServices::ScheduleStatusText() {
  vel::ScheduleStatusText();
}

void UiServices::ForEachOpenDocumentSketch(void (*fn)(Sketch*, void*), void* data) {
  vel::ForEachOpenDocumentSketch(fn, data);
}

void UiServices::ReleaseViewOverlays(FrameworkDocument* document) {
  FadeDocumentViewOverlays(document);
}

void UiServices::DropViewBuffers(FrameworkDocument* document) {
  DropDocumentViewBuffers(document);
}

void UiServices::FlushAllViewRedraws(FrameworkDocument* document) {
  FlushDocumentViewRedraws(document);
}

void UiServices::ScheduleScrollRangeUpdate(FrameworkDocument* document) {
  ScheduleDocumentScrollRanges(document);
}

// An open modal dialog comes first, so that a new box belongs to it and not to the window it
// blocks. The result is null when there is neither a dialog nor a main window.
QWidget* UiServices::Owner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return mainWindow_;
}

bool UiServices::ShowMessageBox(uint32_t flags, const char16_t* text, int32_t keepBusy,
                                const char16_t* title) {
  return ShowMessage(flags, text, Owner(), keepBusy, title);
}

// A nonzero mode offers kErrorOk, zero kErrorCancel. Before start-up completes, mode and helpTopic
// play no part: the box has a single OK button and the result is always kErrorBoxOk. Unlike in
// ShowMessage, an empty caption is passed on as it is.
int32_t UiServices::ShowErrorBox(int32_t mode, const char16_t* text, const char16_t* caption,
                                 int32_t helpTopic, int32_t keepBusy) {
  ShellBusyScope busy(keepBusy != 0);
  if (ShellStartupComplete()) {
    QWidget* owner = Owner();
    ErrorDialog dialog(FromUtf16(caption), owner, FromUtf16(text),
                       mode != 0 ? kErrorOk : kErrorCancel, helpTopic);
    const int32_t answer = dialog.Run();
    if (owner != nullptr && !owner->isEnabled()) owner->setEnabled(true);
    return answer;
  }
  QMessageBox box(QMessageBox::NoIcon, FromUtf16(caption), FromUtf16(text), QMessageBox::Ok,
                  mainWindow_);
  box.exec();
  // A box opened while the main window was disabled must not leave it so.
  if (mainWindow_ != nullptr && !mainWindow_->isEnabled()) mainWindow_->setEnabled(true);
  return kErrorBoxOk;
}

// Runs every pending event, not just input, so timers and slots may run inside this call and the
// caller's state must allow for it. After a watched press it does not return until the matching
// release has arrived.
bool UiServices::UserInterrupted(int32_t kinds) {
  InterruptFilter filter(kinds);
  qApp->installEventFilter(&filter);
  QCoreApplication::processEvents();
  // The press was taken: its release is taken too, however long it takes.
  while (filter.Waiting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // The filter lives on the stack and must not stay installed after the return.
  qApp->removeEventFilter(&filter);
  return filter.Interrupted();
}

void InstallUiServices(Modules& modules, QMainWindow* mainWindow) {
  // Created on the first call and never deleted; a later call installs the same object again with
  // the new window.
  static UiServices* services = new UiServices();
  g_installed = services;
  services->SetMainWindow(mainWindow);
  modules.Service<ShellServices>().Install(services);
  InstallStatusBarSink(modules);
}

UiServices& InstalledUiServices() {
  return *g_installed;
}

// Gives null before the services are installed, so message boxes can be shown that early, without
// an owner.
QMainWindow* InstalledMainWindow() {
  return g_installed != nullptr ? g_installed->MainWindow() : nullptr;
}

void UiServices::BeginLongOperation(int32_t messageIndex, int32_t range, int32_t cancellable,
                                    LongOperation** out) {
  vel::BeginLongOperation(messageIndex, range, cancellable, out);
}

bool UiServices::PollLongOperation(LongOperation* operation, int32_t position) {
  return vel::PollLongOperation(operation, position);
}

void UiServices::EndLongOperation(LongOperation* operation) {
  vel::EndLongOperation(operation);
}

}  // namespace vel
