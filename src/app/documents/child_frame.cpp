#include "app/documents/child_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/documents/document_class.h"
#include "app/documents/view_setup_hook.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"
#include "view/sketch_view.h"

namespace vel {
namespace {

bool g_pageBarsShown = true;

// The strip leaves this much of the scroll bar usable.
constexpr int kScrollBarReserve = 50;
constexpr int kStripMargin = 8;
constexpr int kMinimumTabFontPixels = 8;

// The window's own menu in the program's language. Its Close item keeps
// no key of its own: Ctrl+W belongs to File > Close, and the frame's
// Ctrl+F4 closes the active window; a key here would make both ambiguous.
void LocalizeSystemMenu(QMdiSubWindow* window) {
  QMenu* menu = window->systemMenu();
  if (menu == nullptr) return;
  struct ItemText {
    const char* qt;
    const char16_t* shown;
  };
  static constexpr ItemText kTexts[] = {
      {"&Restore", u"还原(&R)"},        {"&Move", u"移动(&M)"},
      {"&Size", u"大小(&S)"},           {"Mi&nimize", u"最小化(&N)"},
      {"Ma&ximize", u"最大化(&X)"},     {"Stay on &Top", u"总在最前(&T)"},
      {"&Close", u"关闭(&C)\tCtrl+F4"},
  };
  for (QAction* action : menu->actions()) {
    action->setShortcuts({});
    for (const ItemText& text : kTexts) {
      if (action->text() == QLatin1String(text.qt)) action->setText(QString::fromUtf16(text.shown));
    }
  }
}

QString PageLabel(const PageRecord* page, int32_t index) {
  if (page != nullptr && page->sketch != nullptr && !page->sketch->name.empty()) {
    // A tab shows an ampersand as itself, never as a mnemonic.
    QString name = QString::fromStdU16String(page->sketch->name);
    return name.replace(u'&', QStringLiteral("&&"));
  }
  return QString::number(index + 1);
}

}  // namespace

ChildFrame::ChildFrame(VelAppDoc* document, QWidget* parent)
    : QMdiSubWindow(parent), document_(document) {
  client_ = new QWidget(this);
  layout_ = new QVBoxLayout(client_);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setWidget(client_);

  tabs_ = new QTabBar(client_);
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setFocusPolicy(Qt::NoFocus);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setUsesScrollButtons(true);
  tabs_->hide();
  connect(tabs_, &QTabBar::currentChanged, this, &ChildFrame::OnTabSelected);
  connect(this, &QMdiSubWindow::aboutToActivate, this, &ChildFrame::OnActivated);
  LocalizeSystemMenu(this);

  if (document_ != nullptr) {
    document_->AddFrame(this);
    FollowCurrentPage();
    RefreshPageTabs();
  }
}

void ChildFrame::SetPageBarsShown(bool shown) {
  if (g_pageBarsShown == shown) return;
  g_pageBarsShown = shown;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* frame = qobject_cast<ChildFrame*>(widget)) frame->ApplyPageBars();
  }
}

bool ChildFrame::PageBarsShown() {
  return g_pageBarsShown;
}

void ChildFrame::ApplyPageBars() {
  if (view_ == nullptr) return;
  const Qt::ScrollBarPolicy policy =
      g_pageBarsShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  view_->setHorizontalScrollBarPolicy(policy);
  view_->setVerticalScrollBarPolicy(policy);
  ShowPageTabs(tabsShown_);
}

ChildFrame::~ChildFrame() {
  if (document_ != nullptr) document_->RemoveFrame(this);
}

void ChildFrame::FollowCurrentPage() {
  SketchDocument* engine = document_ != nullptr ? document_->Engine() : nullptr;
  PageRecord* page = engine != nullptr ? engine->currentPage : nullptr;
  Sketch* sketch = page != nullptr ? page->sketch : nullptr;
  if (view_ == nullptr || view_->ViewSketch() != sketch) ReplaceView(sketch);
  SelectTab(SketchDocument::CurrentPageIndex(engine));
  UpdateFrameTitle();
}

void ChildFrame::ReplaceView(Sketch* sketch) {
  // The tabs live in the view's scroll-bar row: keep them across views.
  tabs_->setParent(client_);
  SketchView* old = view_;
  view_ = nullptr;
  if (old != nullptr) {
    layout_->removeWidget(old);
    // A button pressed in the old view can bring another page up while
    // the view is still handling the pointer: it goes once that is over.
    old->hide();
    old->deleteLater();
  }
  if (sketch == nullptr) return;
  view_ = new SketchView(sketch, client_);
  // A new view has its size only once the layout places it: the strip's
  // width, which follows the view's, is fitted again then.
  view_->installEventFilter(this);
  layout_->addWidget(view_);
  if (ViewSetupHook setUp = ProgramModules().Hooks<ViewSetupHooks>().Get().setUp) setUp(view_);
  view_->addScrollBarWidget(tabs_, Qt::AlignLeft);
  // Tab text a third smaller than the scroll bar is high, as the row allows.
  const int barHeight = view_->horizontalScrollBar()->sizeHint().height();
  QFont font = tabs_->font();
  font.setPixelSize(std::max(kMinimumTabFontPixels, (2 * barHeight + 1) / 3));
  tabs_->setFont(font);
  tabs_->setFixedHeight(barHeight);
  ShowPageTabs(tabsShown_);
  ApplyPageBars();
  if (isVisible()) {
    view_->show();
    view_->InitialUpdate();
  }
}

void ChildFrame::RefreshPageTabs() {
  SketchDocument* engine = document_ != nullptr ? document_->Engine() : nullptr;
  const int32_t count = SketchDocument::PageCount(engine);
  rebuildingTabs_ = true;
  while (tabs_->count() > 0) tabs_->removeTab(tabs_->count() - 1);
  for (int32_t i = 0; i < count; ++i) tabs_->addTab(PageLabel(PageAt(engine, i), i));
  rebuildingTabs_ = false;
  ShowPageTabs(engine != nullptr && (engine->options & kDocumentOptionPageTabs) != 0 && count > 1);
  // A removed current page leaves the document on none: show a neighbour
  // rather than keep a view on a page that is gone.
  if (engine != nullptr && engine->currentPage == nullptr && count > 0) {
    SketchDocument::ShowPage(engine, 0);
  }
  FollowCurrentPage();
}

void ChildFrame::ShowPageTabs(bool show) {
  tabsShown_ = show;
  tabs_->setVisible(show && view_ != nullptr && g_pageBarsShown);
  FitTabStrip();
}

void ChildFrame::FitTabStrip() {
  if (view_ == nullptr) return;
  // As wide as the tabs and a margin; the scroll bar keeps the rest.
  tabs_->setFixedWidth(std::min(tabs_->sizeHint().width() + kStripMargin,
                                std::max(0, view_->width() - kScrollBarReserve)));
}

void ChildFrame::SelectTab(int32_t index) {
  if (index < 0 || index >= tabs_->count() || tabs_->currentIndex() == index) return;
  rebuildingTabs_ = true;
  tabs_->setCurrentIndex(index);
  rebuildingTabs_ = false;
}

void ChildFrame::OnTabSelected(int index) {
  if (rebuildingTabs_ || document_ == nullptr || index < 0) return;
  SketchDocument::ShowPage(document_->Engine(), index);
  // The engine tells the document through its hooks; following here too
  // keeps the frame right where no hooks are installed.
  FollowCurrentPage();
}

void ChildFrame::OnActivated() {
  SketchDocument* engine = document_ != nullptr ? document_->Engine() : nullptr;
  if (engine == nullptr || engine->currentPage == nullptr) return;
  Sketch* sketch = engine->currentPage->sketch;
  if (DisplayedSketch() != sketch) ActivateSketch(sketch);
  document_->UpdateFrameTitles();
}

QString ChildFrame::FrameTitle() const {
  QString title = document_ != nullptr ? document_->Title() : windowTitle();
  if (windowNumber_ > 0) title += QStringLiteral(":%1").arg(windowNumber_);
  SketchDocument* engine = document_ != nullptr ? document_->Engine() : nullptr;
  if (engine == nullptr || engine->currentPage == nullptr) return title;
  const Sketch* sketch = engine->currentPage->sketch;
  if (sketch != nullptr && !sketch->name.empty()) {
    title += QStringLiteral(" - ") + QString::fromStdU16String(sketch->name);
  } else if (SketchDocument::PageCount(engine) > 1) {
    title += QStringLiteral(" - %1").arg(SketchDocument::CurrentPageIndex(engine) + 1);
  }
  return title;
}

void ChildFrame::UpdateFrameTitle() {
  const QString title = FrameTitle();
  if (windowTitle() != title) setWindowTitle(title);
}

void ChildFrame::SetWindowNumber(int32_t number) {
  windowNumber_ = number;
  UpdateFrameTitle();
}

void ChildFrame::DetachDocument() {
  ReplaceView(nullptr);
  rebuildingTabs_ = true;
  while (tabs_->count() > 0) tabs_->removeTab(tabs_->count() - 1);
  rebuildingTabs_ = false;
  ShowPageTabs(false);
  if (document_ != nullptr) document_->RemoveFrame(this);
  document_ = nullptr;
}

void ChildFrame::closeEvent(QCloseEvent* event) {
  if (closeHandler_) {
    // Closing the window is the document's Close command: the handler
    // asks and, when the answer allows, takes the window down itself.
    event->ignore();
    closeHandler_(this);
    return;
  }
  if (document_ != nullptr && !document_->SaveModified()) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

void ChildFrame::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  if (view_ != nullptr && !view_->InitialUpdateDone()) view_->InitialUpdate();
}

void ChildFrame::resizeEvent(QResizeEvent* event) {
  QMdiSubWindow::resizeEvent(event);
  FitTabStrip();
}

bool ChildFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && view_ != nullptr && event->type() == QEvent::Resize) FitTabStrip();
  return QMdiSubWindow::eventFilter(watched, event);
}

}  // namespace vel
