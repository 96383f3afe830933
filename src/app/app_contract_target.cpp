/*
 * Carries out a host's requests on the main frame and publishes the resulting state as X11
 * properties of its window. The current target registers itself in g_target, through which the
 * free functions and queued commands find it. Opening a document, showing bars and showing the
 * window end in PublishState, which builds the state anew from the frame. Restrictions live
 * outside the target and are lifted by its destructor.
 */
#include "app/app_contract_target.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QScrollBar>
#include <QTabBar>

#include "app/child_frame.h"
#include "app/document_class.h"
#include "app/document_manager.h"
#include "app/main_frame.h"
#include "app/x11_window.h"
#include "document/engine_document.h"
#include "view/pointer_state.h"
#include "view/sketch_view.h"

namespace vel {

namespace {

// Kept outside the target so that SaveCommandDisabled has an answer when no target exists.
bool g_saveDisabled = false;
AppContractTarget* g_target = nullptr;

// Both bounds belong to the range: 0x8FFF and 0xB000 are refused.
constexpr uint32_t kFirstMenuCommand = 0x9000;
constexpr uint32_t kLastMenuCommand = 0xAFFF;

// Page bars must be handled before this call, as SetBarShown does; here they would come out as the
// status bar.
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

}  // namespace

bool SaveCommandDisabled() {
  return g_saveDisabled;
}

void NotifyFileCommand(uint32_t command) {
  if (g_target != nullptr) g_target->Notice(command);
}

AppContractTarget::AppContractTarget(MainFrame* frame) : frame_(frame) {
  g_target = this;
  // The connection's context is the frame, not the target, so it would outlast the target and call
  // into a dead object. The handle is kept for the destructor to disconnect.
  barsWatch_ =
      QObject::connect(frame_, &MainFrame::barsChanged, frame_, [this] { PublishState(); });
}

AppContractTarget::~AppContractTarget() {
  // A target made later may have taken the place already; its registration must stay.
  if (g_target == this) g_target = nullptr;
  QObject::disconnect(barsWatch_);
  g_saveDisabled = false;
  SetSketchContextMenuEnabled(true);
}

bool AppContractTarget::RunCommand(uint32_t id) {
  if (id < kFirstMenuCommand || id > kLastMenuCommand) return false;
  // Posted like a command message: a command that opens a dialog must not
  // hold up the reply.
  QMetaObject::invokeMethod(
      frame_,
      [frame = frame_, id] {
        // The target may be gone when this runs, so the lambda holds the frame and looks the
        // target up again through g_target, after the command, which may itself have ended it.
        frame->OnCommand(id, CommandSource::kMenu);
        if (g_target != nullptr) g_target->PublishState();
      },
      Qt::QueuedConnection);
  // True means the command was queued, not that it ran or succeeded.
  return true;
}

bool AppContractTarget::OpenDocument(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;
  frame_->activateWindow();
  // The state is published whether or not the document opened.
  const bool opened = frame_->Documents()->OpenDocumentFile(path) != nullptr;
  PublishState();
  return opened;
}

void AppContractTarget::SetBarShown(ContractBar bar, bool shown) {
  if (bar == ContractBar::kPageBars) {
    ChildFrame::SetPageBarsShown(shown);
  } else {
    frame_->SetBarShown(ToFrameBar(bar), shown);
  }
  PublishState();
}

void AppContractTarget::Restrict(ContractRestriction restriction) {
  // Restrictions add up: a second call with the other kind leaves the first in force.
  if (restriction == ContractRestriction::kNoSave) {
    g_saveDisabled = true;
  } else {
    SetSketchContextMenuEnabled(false);
  }
}

void AppContractTarget::ShowMainWindow() {
  frame_->show();
  // The host shows the document filling the window, without a frame of
  // its own.
  if (QMdiSubWindow* active = frame_->MdiArea()->activeSubWindow()) {
    active->setWindowFlag(Qt::FramelessWindowHint);
    active->showMaximized();
  }
  PublishState();
}

void AppContractTarget::CloseMainWindow() {
  // Posted like the close message: the save prompt runs after the reply.
  QMetaObject::invokeMethod(frame_, &QWidget::close, Qt::QueuedConnection);
}

ContractState AppContractTarget::State() const {
  ContractState state;
  state.menu = frame_->BarShown(FrameBar::kMenu);
  state.toolbox = frame_->BarShown(FrameBar::kToolbox);
  state.status = frame_->BarShown(FrameBar::kStatusBar);
  state.pageBars = ChildFrame::PageBarsShown();
  state.documents = static_cast<int32_t>(frame_->Documents()->Documents().size());
  return state;
}

void AppContractTarget::Publish(const QString& socketPath) {
  // The instance name is the program's file name without its directory.
  const QByteArray instance =
      QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
  SetX11WindowClass(frame_, instance, kContractWindowClass);
  PublishState();
  // Set last, so that whoever finds the socket path finds the window class and the bar state
  // already in place.
  SetX11StringProperty(frame_, kContractSocketProperty, socketPath.toUtf8());
}

void AppContractTarget::PublishState() {
  SetX11StringProperty(frame_, kContractBarsProperty,
                       QByteArray::fromStdString(FormatContractState(State())));
}

ChildFrame* AppContractTarget::ActiveChild() const {
  // Null both when no subwindow is active and when the active one is not a ChildFrame.
  return qobject_cast<ChildFrame*>(frame_->MdiArea()->activeSubWindow());
}

bool AppContractTarget::Scroll(bool vertical, int32_t step) {
  ChildFrame* child = ActiveChild();
  // A step is one notch either way; 0 or 2 is refused rather than clamped.
  if (child == nullptr || child->View() == nullptr || (step != 1 && step != -1)) return false;
  QScrollBar* bar =
      vertical ? child->View()->verticalScrollBar() : child->View()->horizontalScrollBar();
  // Triggers the bar's own single step, so the bar's step size and range apply.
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
  // Pages do not wrap: with 3 pages and index 2 current, a step of 1 gives 3 and is refused.
  if (target < 0 || target >= SketchDocument::PageCount(engine)) return false;
  if (IsFailure(SketchDocument::ShowPage(engine, target))) return false;
  // The engine has changed page by now; this brings the frame into line. After a failed ShowPage
  // the frame is left as it was.
  child->FollowCurrentPage();
  return true;
}

}  // namespace vel
