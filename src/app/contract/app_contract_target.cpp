#include "app/contract/app_contract_target.h"

#include <QtGui/qguiapplication_platform.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>
#include <vector>

#include "app/contract/x11_window.h"
#include "app/documents/child_frame.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/shell/frame_access.h"
#include "app/shell/long_operation.h"
#include "app/shell/program_name.h"
#include "document/engine_document.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"
#include "interaction/pointer_state.h"
#include "view/sketch_view.h"

// Xlib's macros clash with Qt names; it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vel {

// While a host holds the main window inside one of its own, every other
// window the program shows (message boxes, dialogs) belongs to the host's
// window and stays above it: a host that keeps its window on top would
// otherwise hide the question the program waits on.
class HostedDialogStacking : public QObject {
 public:
  explicit HostedDialogStacking(QWidget* frame) : frame_(frame) { qApp->installEventFilter(this); }
  ~HostedDialogStacking() override { delete host_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || widget == frame_ || widget->windowHandle() == nullptr) return false;
    const Qt::WindowType type = widget->windowType();
    // Popups and tool tips are stacked on top by the display anyway.
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) return false;
    QWindow* host = HostWindow();
    if (host == nullptr) return false;
    // The window is not on the screen yet: both reach it as it is shown.
    widget->windowHandle()->setTransientParent(host);
    widget->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
    return false;
  }

 private:
  // The host's window holding the main window, or null when the main
  // window is a window of its own.
  QWindow* HostWindow();

  QWidget* frame_;
  WId hostId_ = 0;
  QWindow* host_ = nullptr;
};

namespace {

// Whether the host switched saving off for this run.
struct ContractSaveState {
  bool saveDisabled = false;
};

ContractSaveState& ContractSave() {
  return CurrentWorkspace().Part<ContractSaveState>();
}

AppContractTarget* g_target = nullptr;

constexpr uint32_t kFirstMenuCommand = 0x9000;
constexpr uint32_t kLastMenuCommand = 0xAFFF;

FrameBar ToFrameBar(ContractBar bar) {
  switch (bar) {
    case ContractBar::kMenu:
      return FrameBar::kMenu;
    case ContractBar::kToolbox:
      return FrameBar::kToolbox;
    default:
      return FrameBar::kStatusBar;
  }
}

Display* XDisplayOfApp() {
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->display() : nullptr;
}

bool HasWmState(Display* display, Atom wmState, Window window) {
  if (wmState == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int read = XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type,
                                      &format, &items, &after, &data);
  if (data != nullptr) XFree(data);
  return read == Success && type != None;
}

// The client window that holds `window`: the first ancestor a window
// manager marked as its client (WM_STATE), else the ancestor just below
// the root. The window itself when nobody holds it, and when a window
// manager manages it as a window of its own.
Window ClientWindowHolding(Display* display, Window window) {
  const Atom wmState = XInternAtom(display, "WM_STATE", True);
  if (HasWmState(display, wmState, window)) return window;
  Window current = window;
  Window topmost = window;
  // Bounded: a hostile tree must not keep us here.
  for (int depth = 0; depth < 16; ++depth) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, current, &root, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == 0 || parent == root) break;
    current = parent;
    topmost = current;
    if (HasWmState(display, wmState, current)) return current;
  }
  return topmost;
}

// Shows what the document reported as it would have itself.
void ShowReport(const VelAppDoc::Reporter& reporter, Status code, const QString& text) {
  if (reporter) {
    reporter(code, text);
  } else if (code != kStatusOk) {
    ShowEngineMessage(code, 1);
  } else if (!text.isEmpty()) {
    QMessageBox::information(nullptr, ProgramDisplayName(), text);
  }
}

constexpr int kBusyRetryMs = 100;

void CloseWhenIdle(const QPointer<QWidget>& frame) {
  if (frame == nullptr) return;
  if (LongOperationBusy()) {
    QTimer::singleShot(kBusyRetryMs, frame, [frame] { CloseWhenIdle(frame); });
    return;
  }
  frame->close();
}

// Hears the events after which the document windows or the page tabs may
// have changed.
class WindowNoticeWatch : public QObject {
 public:
  explicit WindowNoticeWatch(std::function<void()> changed) : changed_(std::move(changed)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
      case QEvent::ChildRemoved:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ShowToParent:  // also while the main window is hidden
      case QEvent::HideToParent:
      case QEvent::Paint:
      case QEvent::LayoutRequest:
        changed_();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  std::function<void()> changed_;
};

}  // namespace

QWindow* HostedDialogStacking::HostWindow() {
  Display* display = XDisplayOfApp();
  if (display == nullptr || frame_ == nullptr) return nullptr;
  const Window own = static_cast<Window>(frame_->winId());
  const Window holder = ClientWindowHolding(display, own);
  if (holder == own) return nullptr;
  if (host_ == nullptr || hostId_ != static_cast<WId>(holder)) {
    delete host_;
    hostId_ = static_cast<WId>(holder);
    host_ = QWindow::fromWinId(hostId_);
  }
  return host_;
}

bool SaveCommandDisabled() {
  return ContractSave().saveDisabled;
}

void NotifyFileCommand(uint32_t command) {
  if (g_target != nullptr) g_target->Notice(command);
}

AppContractTarget::AppContractTarget(FrameAccess* frame)
    : frame_(frame), stacking_(std::make_unique<HostedDialogStacking>(frame->Window())) {
  g_target = this;
  barsWatch_ = frame_->WatchBars([this] { PublishState(); });
  QMdiArea* area = frame_->MdiArea();
  knownFrames_ = static_cast<size_t>(area->subWindowList().size());
  auto* watch = new WindowNoticeWatch([this] { ScheduleWindowNotices(); });
  windowWatch_.reset(watch);
  area->viewport()->installEventFilter(watch);
  QObject::connect(area, &QMdiArea::subWindowActivated, watch,
                   [this](QMdiSubWindow*) { ScheduleWindowNotices(); });
  ScheduleWindowNotices();
}

void AppContractTarget::ScheduleWindowNotices() {
  if (windowNoticesPending_) return;
  windowNoticesPending_ = true;
  // A window being closed is still listed while its events run.
  QMetaObject::invokeMethod(
      windowWatch_.get(),
      [this] {
        windowNoticesPending_ = false;
        SendWindowNotices();
      },
      Qt::QueuedConnection);
}

void AppContractTarget::SendWindowNotices() {
  const QList<QMdiSubWindow*> windows = frame_->MdiArea()->subWindowList();
  const size_t frames = static_cast<size_t>(windows.size());
  for (; knownFrames_ < frames; ++knownFrames_) SendNotice(FormatContractFrameNotice(true));
  for (; knownFrames_ > frames; --knownFrames_) SendNotice(FormatContractFrameNotice(false));
  for (QMdiSubWindow* window : windows) {
    if (auto* child = qobject_cast<ChildFrame*>(window); child && child->PageTabs()) {
      // Tabs added or removed ask the strip's parent for a new layout.
      child->PageTabs()->installEventFilter(windowWatch_.get());
      if (QWidget* strip = child->PageTabs()->parentWidget()) {
        strip->installEventFilter(windowWatch_.get());
      }
    }
  }
  // The tabs a host could click: those of the active document, while its
  // tab strip is part of its window.
  std::vector<int32_t> edges;
  auto* child = qobject_cast<ChildFrame*>(frame_->MdiArea()->currentSubWindow());
  QTabBar* tabs = child != nullptr ? child->PageTabs() : nullptr;
  if (tabs != nullptr && tabs->isVisibleTo(child)) {
    for (int i = 0; i < tabs->count(); ++i) {
      const QRect rect = tabs->tabRect(i);
      edges.push_back(rect.x() + rect.width());
    }
  }
  if (edges != knownTabEdges_) {
    knownTabEdges_ = edges;
    SendNotice(FormatContractTabsNotice(edges));
  }
}

AppContractTarget::~AppContractTarget() {
  if (g_target == this) g_target = nullptr;
  windowWatch_.reset();
  QObject::disconnect(barsWatch_);
  ContractSave().saveDisabled = false;
  if (saveRestricted_) frame_->Documents()->SetSaveQuestion(std::move(savedQuestion_));
  SetSketchContextMenuEnabled(true);
}

bool AppContractTarget::RunCommand(uint32_t id) {
  if (id < kFirstMenuCommand || id > kLastMenuCommand) return false;
  // Posted like a command message: a command that opens a dialog must not
  // hold up the reply.
  QMetaObject::invokeMethod(
      frame_->Window(),
      [frame = frame_, id] {
        frame->RunMenuCommand(id);
        if (g_target != nullptr) g_target->PublishState();
      },
      Qt::QueuedConnection);
  return true;
}

bool AppContractTarget::OpenDocument(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;
  frame_->Window()->activateWindow();
  // A message box would hold the reply until someone dismissed it: the
  // host would stall. The reports wait for the reply instead.
  VelDocManager* documents = frame_->Documents();
  const VelAppDoc::Reporter reporter = documents->CurrentReporter();
  auto reports = std::make_shared<std::vector<std::pair<Status, QString>>>();
  documents->SetReporter(
      [reports](Status code, const QString& text) { reports->emplace_back(code, text); });
  const bool opened = documents->OpenDocumentFile(path) != nullptr;
  documents->SetReporter(reporter);
  PublishState();
  if (!reports->empty()) {
    QMetaObject::invokeMethod(
        frame_->Window(),
        [reporter, reports] {
          for (const auto& [code, text] : *reports) ShowReport(reporter, code, text);
        },
        Qt::QueuedConnection);
  }
  return opened;
}

void AppContractTarget::SetBarShown(ContractBar bar, bool shown) {
  if (bar == ContractBar::kPageBars) {
    ChildFrame::SetPageBarsShown(shown);
  } else if (bar == ContractBar::kScrollBars) {
    ChildFrame::SetScrollBarsShown(shown);
  } else {
    frame_->SetBarShown(ToFrameBar(bar), shown);
  }
  PublishState();
}

void AppContractTarget::Restrict(ContractRestriction restriction) {
  if (restriction == ContractRestriction::kNoSave) {
    ContractSave().saveDisabled = true;
    // Closing a changed document offers no save either: the file is the
    // host's private copy, and the answer would go nowhere.
    if (!saveRestricted_) {
      saveRestricted_ = true;
      savedQuestion_ = frame_->Documents()->CurrentSaveQuestion();
      frame_->Documents()->SetSaveQuestion([](const QString&, bool) { return SaveAnswer::kNo; });
    }
  } else {
    SetSketchContextMenuEnabled(false);
  }
}

void AppContractTarget::ShowMainWindow() {
  frame_->Window()->show();
  // The host shows the document filling the window, without a frame of
  // its own.
  if (QMdiSubWindow* active = frame_->MdiArea()->activeSubWindow()) {
    active->setWindowFlag(Qt::FramelessWindowHint);
    active->showMaximized();
  }
  PublishState();
}

bool AppContractTarget::CloseMainWindow() {
  // The work would lose its window half-way; the user cannot close now
  // either.
  if (LongOperationBusy()) return false;
  // Posted like the close message: the save prompt runs after the reply.
  // Should an operation have begun meanwhile, the close waits for its end.
  QMetaObject::invokeMethod(
      frame_->Window(), [frame = QPointer<QWidget>(frame_->Window())] { CloseWhenIdle(frame); },
      Qt::QueuedConnection);
  return true;
}

ContractState AppContractTarget::State() const {
  ContractState state;
  state.menu = frame_->BarShown(FrameBar::kMenu);
  state.toolbox = frame_->BarShown(FrameBar::kToolbox);
  state.status = frame_->BarShown(FrameBar::kStatusBar);
  state.pageBars = ChildFrame::PageBarsShown();
  state.scrollBars = ChildFrame::ScrollBarsShown();
  state.documents = static_cast<int32_t>(frame_->Documents()->Documents().size());
  return state;
}

void AppContractTarget::Publish(const QString& socketPath) {
  const QByteArray instance =
      QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
  SetX11WindowClass(frame_->Window(), instance, kContractWindowClass);
  PublishState();
  SetX11StringProperty(frame_->Window(), kContractSocketProperty, socketPath.toUtf8());
}

void AppContractTarget::PublishState() {
  SetX11StringProperty(frame_->Window(), kContractBarsProperty,
                       QByteArray::fromStdString(FormatContractState(State())));
}

ChildFrame* AppContractTarget::ActiveChild() const {
  return qobject_cast<ChildFrame*>(frame_->MdiArea()->activeSubWindow());
}

bool AppContractTarget::Scroll(bool vertical, int32_t step) {
  ChildFrame* child = ActiveChild();
  if (child == nullptr || child->View() == nullptr || (step != 1 && step != -1)) return false;
  QScrollBar* bar =
      vertical ? child->View()->verticalScrollBar() : child->View()->horizontalScrollBar();
  bar->triggerAction(step > 0 ? QAbstractSlider::SliderSingleStepAdd
                              : QAbstractSlider::SliderSingleStepSub);
  return true;
}

bool AppContractTarget::SelectPage(int32_t index) {
  ChildFrame* child = ActiveChild();
  if (child == nullptr || index < 0 || index >= child->PageTabs()->count()) return false;
  // As a click on the tab: the tab bar's own change runs the page switch.
  child->PageTabs()->setCurrentIndex(index);
  return true;
}

bool AppContractTarget::TurnPage(int32_t step) {
  ChildFrame* child = ActiveChild();
  if (child == nullptr || child->Document() == nullptr || (step != 1 && step != -1)) return false;
  SketchDocument* engine = child->Document()->Engine();
  const int32_t target = SketchDocument::CurrentPageIndex(engine) + step;
  if (target < 0 || target >= SketchDocument::PageCount(engine)) return false;
  if (IsFailure(SketchDocument::ShowPage(engine, target))) return false;
  child->FollowCurrentPage();
  return true;
}

}  // namespace vel
