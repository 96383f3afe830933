#pragma once
// The window of one document: an MDI child holding the sketch view of the
// document's current page, with a strip of page tabs at the left end of
// the view's horizontal scroll bar. Clicking a tab shows that page.
#include <QMdiSubWindow>
#include <QString>
#include <cstdint>
#include <functional>

class QTabBar;
class QVBoxLayout;

namespace vel {

class Workspace;

class PageTabBar;
class PageTabStrip;
class SketchView;
class VelAppDoc;
struct Sketch;

// Bit 0 of the engine document's option word: the page tabs are shown.
inline constexpr uint16_t kDocumentOptionPageTabs = 1;

class ChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  // Runs when the user closes the window; the handler decides (the Close
  // command of the document). Without one the document is asked directly.
  using CloseHandler = std::function<void(ChildFrame* frame)>;

  ChildFrame(VelAppDoc* document, Workspace& workspace, QWidget* parent = nullptr);
  ~ChildFrame() override;

  VelAppDoc* Document() const { return document_; }
  SketchView* View() const { return view_; }
  QTabBar* PageTabs() const;
  // The strip that holds the tabs and their drag edge.
  PageTabStrip* TabStrip() const { return strip_; }

  // Shows the engine document's current page: a view on another page's
  // sketch is replaced, and the page's tab is selected.
  void FollowCurrentPage();
  // One tab per page in page order, named by the page or numbered.
  void RefreshPageTabs();
  // The document's title, the window number and the current page.
  QString FrameTitle() const;
  void UpdateFrameTitle();
  void SetWindowNumber(int32_t number);
  // The document is going away: the view, which points into its pages,
  // goes with it.
  void DetachDocument();
  void SetCloseHandler(CloseHandler handler) { closeHandler_ = std::move(handler); }
  // Makes the engine show this window's sketch, as activating it does.
  void OnActivated();

  // Whether document windows show their page tabs and scroll bars. A host
  // that takes the program in may hide them all; pages then turn by key.
  static void SetPageBarsShown(bool shown);
  static bool PageBarsShown();
  // Whether the scroll bars alone show. Without them the page tabs keep a
  // row of their own under the sketch, the rest of it in the sketch's
  // background colour, as a host that hides the bars wants.
  static void SetScrollBarsShown(bool shown);
  static bool ScrollBarsShown();
  // The row of the page tabs while the scroll bars are hidden.
  QWidget* TabRow() const { return tabRow_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnTabSelected(int index);
  void ReplaceView(Sketch* sketch);
  void ShowPageTabs(bool show);
  void FitTabStrip();
  void SelectTab(int32_t index);
  void ApplyPageBars();
  static void ApplyPageBarsToEveryFrame();
  void OnStripDragged(bool open);

  VelAppDoc* document_;
  Workspace& workspace_;
  QWidget* client_;
  QVBoxLayout* layout_;
  PageTabStrip* strip_;
  QWidget* tabRow_;
  PageTabBar* tabs_;
  SketchView* view_ = nullptr;
  int32_t windowNumber_ = 0;
  bool rebuildingTabs_ = false;
  bool tabsShown_ = false;
  // The user set the strip's width by its edge: resizing keeps it.
  bool stripDragged_ = false;
  CloseHandler closeHandler_;
};

}  // namespace vel
