#include "app/documents/child_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/documents/document_class.h"
#include "app/documents/page_tab_strip.h"
#include "app/documents/view_setup_hook.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "render/colors.h"
#include "view/sketch_view.h"
#include "view/view_host.h"

namespace vel {
namespace {

// Whether the document windows show their page bars and scroll bars.
struct DocumentWindowBars {
  bool pageBarsShown = true;
  bool scrollBarsShown = true;
};

DocumentWindowBars& WindowBars() {
  return CurrentWorkspace().Part<DocumentWindowBars>();
}

// The row that holds the page tabs while the scroll bars are hidden: what
// the bars leave beside the tabs takes the sketch's background colour.
class PageTabRowWidget : public QWidget {
 public:
  explicit PageTabRowWidget(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
  }
  void Hold(QWidget* strip) {
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, strip);
    setFixedHeight(strip->height());
  }
  void SetSketch(Sketch* sketch) {
    sketch_ = sketch;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const QColor colour =
        sketch_ != nullptr
            ? ToQColor(ProgramModules().Service<ViewHost>().Get().SketchColors(sketch_).background)
            : palette().color(QPalette::Base);
    painter.fillRect(event->rect(), colour);
  }

 private:
  Sketch* sketch_ = nullptr;
};

// The strip leaves this much of the scroll bar usable.
constexpr int kScrollBarReserve = 50;
// A drag leaves at least this much of the row to the scroll bar.
constexpr int kDragReserve = 20;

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

ChildFrame::ChildFrame(VelAppDoc* document, Workspace& workspace, QWidget* parent)
    : QMdiSubWindow(parent), document_(document), workspace_(workspace) {
  client_ = new QWidget(this);
  layout_ = new QVBoxLayout(client_);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setWidget(client_);

  strip_ = new PageTabStrip([this] { return view_ != nullptr ? view_->width() - kDragReserve : 0; },
                            [this](bool open) { OnStripDragged(open); }, client_);
  strip_->hide();
  tabs_ = strip_->Tabs();
  tabRow_ = new PageTabRowWidget(client_);
  tabRow_->hide();
  connect(tabs_, &QTabBar::currentChanged, this, &ChildFrame::OnTabSelected);
  connect(this, &QMdiSubWindow::aboutToActivate, this, &ChildFrame::OnActivated);
  LocalizeSystemMenu(this);

  if (document_ != nullptr) {
    document_->AddFrame(this);
    FollowCurrentPage();
    RefreshPageTabs();
  }
}

// The bars are one setting for every document window.
void ChildFrame::ApplyPageBarsToEveryFrame() {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* frame = qobject_cast<ChildFrame*>(widget)) frame->ApplyPageBars();
  }
}

void ChildFrame::SetPageBarsShown(bool shown) {
  if (WindowBars().pageBarsShown == shown) return;
  WindowBars().pageBarsShown = shown;
  ApplyPageBarsToEveryFrame();
}

bool ChildFrame::PageBarsShown() {
  return WindowBars().pageBarsShown;
}

void ChildFrame::SetScrollBarsShown(bool shown) {
  if (WindowBars().scrollBarsShown == shown) return;
  WindowBars().scrollBarsShown = shown;
  ApplyPageBarsToEveryFrame();
}

bool ChildFrame::ScrollBarsShown() {
  return WindowBars().scrollBarsShown;
}

void ChildFrame::ApplyPageBars() {
  if (view_ == nullptr) return;
  const bool bars = WindowBars().pageBarsShown && WindowBars().scrollBarsShown;
  const Qt::ScrollBarPolicy policy = bars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  view_->setHorizontalScrollBarPolicy(policy);
  view_->setVerticalScrollBarPolicy(policy);
  // The tabs stay where the bars were: in the bars' row, or in a row of
  // their own when only the bars are hidden.
  const bool ownRow = WindowBars().pageBarsShown && !WindowBars().scrollBarsShown;
  if (ownRow && strip_->parentWidget() != tabRow_) {
    static_cast<PageTabRowWidget*>(tabRow_)->Hold(strip_);
  } else if (!ownRow && strip_->parentWidget() == tabRow_) {
    view_->addScrollBarWidget(strip_, Qt::AlignLeft);
  }
  static_cast<PageTabRowWidget*>(tabRow_)->SetSketch(view_->ViewSketch());
  ShowPageTabs(tabsShown_);
}

QTabBar* ChildFrame::PageTabs() const {
  return tabs_;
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
  strip_->setParent(client_);
  SketchView* old = view_;
  view_ = nullptr;
  if (old != nullptr) {
    layout_->removeWidget(old);
    // A button pressed in the old view can bring another page up while
    // the view is still handling the pointer: it goes once that is over.
    old->hide();
    old->deleteLater();
  }
  if (sketch == nullptr) {
    tabRow_->hide();
    return;
  }
  view_ = new SketchView(ViewPorts(ProgramModules()), workspace_, sketch, client_);
  // A new view has its size only once the layout places it: the strip's
  // width, which follows the view's, is fitted again then.
  view_->installEventFilter(this);
  layout_->addWidget(view_);
  // Below the view, where the scroll-bar row would be.
  layout_->removeWidget(tabRow_);
  layout_->addWidget(tabRow_);
  if (ViewSetupHook setUp = ProgramModules().Hooks<ViewSetupHooks>().Get().setUp) setUp(view_);
  view_->addScrollBarWidget(strip_, Qt::AlignLeft);
  // The tabs are as tall as the scroll-bar row and their text sized from it.
  strip_->SetRowHeight(view_->horizontalScrollBar()->sizeHint().height());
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
  // One page has no strip: the scroll bar takes the whole row. More pages
  // have at least the strip's edge, to drag it open.
  const bool strip = view_ != nullptr && WindowBars().pageBarsShown && tabs_->count() > 1;
  stripDragged_ = false;
  if (show && strip) {
    strip_->Open(std::max(0, view_->width() - kScrollBarReserve));
  } else {
    strip_->Collapse();
  }
  strip_->setVisible(strip);
  tabRow_->setVisible(strip && !WindowBars().scrollBarsShown);
}

void ChildFrame::FitTabStrip() {
  if (view_ == nullptr || !strip_->IsOpen()) return;
  const int widest = std::max(PageTabStrip::kCollapsedWidth, view_->width() - kScrollBarReserve);
  if (stripDragged_) {
    // The width the user chose, while the scroll bar keeps its share.
    if (strip_->StripWidth() > widest) strip_->SetStripWidth(widest);
  } else {
    // As wide as the tabs and a margin; the scroll bar keeps the rest.
    strip_->Open(widest);
  }
}

void ChildFrame::OnStripDragged(bool open) {
  stripDragged_ = open;
  tabsShown_ = open;
  // The document keeps whether its tabs are open.
  SketchDocument* engine = document_ != nullptr ? document_->Engine() : nullptr;
  if (engine == nullptr) return;
  if (open) {
    engine->options |= kDocumentOptionPageTabs;
  } else {
    engine->options &= static_cast<uint16_t>(~kDocumentOptionPageTabs);
  }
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
