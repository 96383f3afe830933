/*
 * Runs a tabbed sheet in which each page exchanges its own fields with its controls. Leaving a
 * page goes through OnKillActive, which reads the fields, can refuse, and gives back the size the
 * page had added; entering one goes through EnterPage and OnSetActive, which write the fields and
 * grow the sheet. The member shownIndex_ names the page last entered, and switching_ silences the
 * tab notice while the code itself moves the tabs. No page is entered before the first show. Mouse
 * input over a sketch view becomes pick actions on the sheet's context.
 */
#include "dialogs/base/property_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <functional>

#include "dialogs/base/control_id.h"
#include "dialogs/base/dialog_beep.h"
#include "dialogs/base/dialog_object_pick.h"
#include "dialogs/base/dialog_shell.h"
#include "dialogs/base/field_exchange.h"
#include "engine/services/modules.h"
#include "view/cursor_shapes.h"
#include "view/sketch_view.h"
#include "view/view_updates.h"

namespace vel {
namespace {

// The tab control reaches this far beyond the active page's sizing control.
constexpr int kSheetGrowthMargin = 14;

// Set at the start of each page exchange and not reset afterwards, so a completion callback can
// ask which page it is being run for. All sheets share it.
int32_t g_currentPageId = 0;

// +1 or -1 for the keys that switch pages (Ctrl+Tab, Ctrl+Page Down and
// their reverses), else 0.
int PageStepOf(const QKeyEvent& key) {
  if ((key.modifiers() & Qt::ControlModifier) == 0) return 0;
  const bool shift = (key.modifiers() & Qt::ShiftModifier) != 0;
  switch (key.key()) {
    case Qt::Key_Tab:
      return shift ? -1 : 1;
    // Qt usually reports Shift+Tab as Key_Backtab, so both forms have to be handled.
    case Qt::Key_Backtab:
      return -1;
    case Qt::Key_PageDown:
      return 1;
    case Qt::Key_PageUp:
      return -1;
    default:
      return 0;
  }
}

// Screen coordinates make rectangles of widgets with different parents comparable.
QRect ScreenRectOf(const QWidget* widget) {
  return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

DialogPositionSlot& SheetPositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

}  // namespace

// With a control ending at x = 500 and tabs ending at 450, the width grows by 500 - 450 + 14 = 64.
// A control ending at 400 gives -36, which becomes 0, so a page with little content never shrinks
// the sheet.
QSize SheetGrowth(const QRect& sizingControl, const QRect& tabControl) {
  // Right and bottom edges as the native rectangles give them (exclusive).
  const int width = sizingControl.x() + sizingControl.width() -
                    (tabControl.x() + tabControl.width()) + kSheetGrowthMargin;
  const int height = sizingControl.y() + sizingControl.height() -
                     (tabControl.y() + tabControl.height()) + kSheetGrowthMargin;
  return {std::max(width, 0), std::max(height, 0)};
}

int32_t CurrentPropertyPageId() {
  return g_currentPageId;
}

// ---------------------------------------------------------------------------

PropertyPage::PropertyPage(const QString& title, int32_t sizingControlId, DialogField* fields,
                           void* extraData, FieldControlIdFn controlIdOf, int32_t pageId,
                           int32_t fieldCount, QWidget* parent)
    : QWidget(parent),
      title_(title),
      pageId_(pageId),
      fieldCount_(fields != nullptr ? std::max(fieldCount, 0) : 0),
      fields_(fields),
      extraData_(extraData),
      controlIdOf_(controlIdOf),
      sizingControlId_(sizingControlId) {}

bool PropertyPage::SuppressCommit() const {
  // The sheet's own flag follows its leaving keys and buttons as the
  // press arrives, before the focus moves.
  const PropertySheet* sheet = Sheet();
  // The qualified name calls VelDialog's version directly, whatever a derived class overrides.
  return suppressCommit_ || (sheet != nullptr && sheet->VelDialog::SuppressCommit());
}

// QTabWidget places its pages inside an internal stack, so the sheet is not the direct parent and
// the chain has to be climbed. The result is null until the page has been added to a sheet.
PropertySheet* PropertyPage::Sheet() const {
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* sheet = qobject_cast<PropertySheet*>(w)) return sheet;
  }
  return nullptr;
}

void PropertyPage::ShowHelp() {
  const int32_t topic = GetHelpTopic();
  if (topic != 0) TheDialogShell().OpenHelp(topic);
}

// Returns an empty list for an id outside 1 to 65535 or when the first control is missing. For a
// radio group with id 100 and upper 2 it looks up 100, 101 and 102; a missing later button stays
// in the list as null, so that a position still equals the button's index.
std::vector<QWidget*> PropertyPage::ControlsOf(int32_t index, int32_t id) const {
  std::vector<QWidget*> controls;
  const DialogField& field = fields_[index];
  if (id <= 0 || id > 0xFFFF) return controls;
  QWidget* first = FindControl(this, static_cast<uint16_t>(id));
  if (first == nullptr) return controls;
  controls.push_back(first);
  if (field.kind == kFieldRadioGroup) {
    // The group's buttons have consecutive ids.
    for (int32_t i = 1; i <= field.upper && id + i <= 0xFFFF; ++i) {
      controls.push_back(FindControl(this, static_cast<uint16_t>(id + i)));
    }
  }
  return controls;
}

bool PropertyPage::ExchangeFields(bool read) {
  g_currentPageId = pageId_;
  bool ok = true;
  for (int32_t i = 0; i < fieldCount_; ++i) {
    // An id of 0, which is also the result without a mapping function, means the field has no
    // control on this page.
    const int32_t id = controlIdOf_ != nullptr ? controlIdOf_(pageId_, i) : 0;
    if (id == 0) continue;
    const std::vector<QWidget*> controls = ControlsOf(i, id);
    if (controls.empty()) continue;
    // A failed field keeps the page, but the others are still exchanged.
    if (!ExchangeDialogField(controls, &fields_[i], !read, true)) ok = false;
  }
  return ok;
}

// The sheet's callback runs only after a read in which every field passed. A non-zero result means
// that it changed field values, so they are written back to the controls. With read false this
// only fills the controls.
bool PropertyPage::DataExchange(bool read) {
  if (!ExchangeFields(read)) return false;
  PropertySheet* sheet = Sheet();
  if (read && sheet != nullptr && sheet->Callback() != nullptr) {
    if (sheet->Callback()(sheet->DialogSketch(), sheet->Context()) != 0) ExchangeFields(false);
  }
  return true;
}

bool PropertyPage::OnSetActive() {
  ExchangeFields(false);
  // Cleared before the early returns below, so a page without a usable sizing control has no old
  // growth to give back later.
  growth_ = QSize();
  PropertySheet* sheet = Sheet();
  const int32_t id = GetSizingControlId();
  if (sheet == nullptr || id <= 0 || id > 0xFFFF) return true;
  QWidget* sizing = FindControl(this, static_cast<uint16_t>(id));
  if (sizing == nullptr) return true;
  // Kept in the page, because OnKillActive must take off exactly what was added here.
  growth_ = SheetGrowth(ScreenRectOf(sizing), ScreenRectOf(sheet->Tabs()));
  if (growth_.width() > 0 || growth_.height() > 0) sheet->Grow(growth_);
  return true;
}

bool PropertyPage::OnKillActive() {
  // On a failed read the growth stays too, since the page remains in front.
  if (!DataExchange(true)) return false;
  PropertySheet* sheet = Sheet();
  if (sheet != nullptr && (growth_.width() > 0 || growth_.height() > 0)) {
    sheet->Grow(QSize(-growth_.width(), -growth_.height()));
  }
  // Reset so that leaving twice cannot shrink the sheet twice.
  growth_ = QSize();
  return true;
}

void PropertyPage::OnOK() {
  // The sheet calls this on each of its pages, so ReleaseSketchDialogChain has to tolerate
  // repeated calls.
  if (PropertySheet* sheet = Sheet()) sheet->ReleaseSketchDialogChain();
}

void PropertyPage::OnCancel() {
  suppressCommit_ = true;
  if (PropertySheet* sheet = Sheet()) sheet->ReleaseSketchDialogChain();
}

// ---------------------------------------------------------------------------

PropertySheet::PropertySheet(const QString& caption, Sketch* sketch, CompletionCallback callback,
                             void* context, bool sketchInteractive, QWidget* parent)
    : VelDialog(sketch, callback, context, sketchInteractive, parent) {
  SetTitle(caption);
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  SetControlId(tabs_, kControlIdSheetTabs);
  layout->addWidget(tabs_, 1);
  // With no Apply button the row reads Help, Cancel, OK.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  help_ = new QPushButton(QStringLiteral("帮助"), this);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  ok_ = new QPushButton(QStringLiteral("确定"), this);
  ok_->setDefault(true);
  SetControlId(help_, kControlIdSheetHelp);
  SetControlId(cancel_, kControlIdCancel);
  SetControlId(ok_, kControlIdOk);
  for (QPushButton* button : {help_, cancel_, ok_}) row->addWidget(button);
  layout->addLayout(row);
  SetNonCommittingControls(std::vector<QWidget*>{help_});
  connect(ok_, &QPushButton::clicked, this, &PropertySheet::accept);
  connect(cancel_, &QPushButton::clicked, this, &PropertySheet::reject);
  connect(help_, &QPushButton::clicked, this, &PropertySheet::ShowHelp);
  // The signal also comes for changes the code makes itself; OnTabChanged sorts those out by
  // switching_ and entered_.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
  // A click on another tab asks the active page first, before anything
  // loses the focus.
  tabs_->tabBar()->installEventFilter(this);
}

PropertySheet::~PropertySheet() = default;

DialogPositionSlot& PropertySheet::PositionSlot() {
  return SheetPositionSlot();
}

int32_t PropertySheet::RunModal() {
  QWidget* main = MainWindow();
  // Without a visible main window the sheet is not shown at all and the caller gets a cancel.
  if (main == nullptr || !main->isVisible()) return kResultCancel;
  return VelDialog::RunModal();
}

void PropertySheet::AddPage(PropertyPage* page) {
  tabs_->addTab(page, page->Title());
}

int PropertySheet::PageCount() const {
  return tabs_->count();
}

PropertyPage* PropertySheet::Page(int index) const {
  return qobject_cast<PropertyPage*>(tabs_->widget(index));
}

PropertyPage* PropertySheet::ActivePage() const {
  // When the tab notice arrives the tab widget already stands on the new page, so shownIndex_ is
  // what still names the page being left. The tab index serves only while no page has been
  // entered.
  return shownIndex_ >= 0 ? Page(shownIndex_) : Page(tabs_->currentIndex());
}

int PropertySheet::ActiveIndex() const {
  return shownIndex_ >= 0 ? shownIndex_ : tabs_->currentIndex();
}

void PropertySheet::Grow(const QSize& by) {
  // From the built size, so that growth never piles up whatever the
  // window system made of earlier requests.
  grown_ += by;
  // Growth may be negative. From a built size of 400 by 300, adding 64 by 0 gives 464 by 300, and
  // the matching -64 leads back to 400 by 300.
  resize(builtSize_ + grown_);
}

void PropertySheet::EnterPage(int index) {
  // Recorded before OnSetActive, so ActivePage already returns the new page while that runs.
  shownIndex_ = index;
  PropertyPage* page = Page(index);
  if (page == nullptr) return;
  // The page takes its place in the tabs now, not at the next layout
  // pass: its growth is measured from there.
  if (QWidget* stack = page->parentWidget(); stack != nullptr && stack->layout() != nullptr) {
    stack->layout()->setGeometry(stack->contentsRect());
  }
  page->OnSetActive();
}

bool PropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return false;
  // Before the first show there is nothing to read or refuse: the index is only remembered, and
  // showEvent enters the page.
  if (!entered_) {
    startPage_ = index;
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
    return true;
  }
  if (index == shownIndex_) return true;
  // A refusal comes before the tab moves, so the old page simply stays in front.
  if (PropertyPage* page = ActivePage(); page != nullptr && !page->OnKillActive()) return false;
  switching_ = true;
  tabs_->setCurrentIndex(index);
  switching_ = false;
  EnterPage(index);
  return true;
}

void PropertySheet::RemovePagesAfterFirst() {
  PropertyPage* active = ActivePage();
  // Fetched before the loop, because the active page may be among those deleted. OnKillActive is
  // not called for them, so anything typed there is discarded and its growth has to be undone
  // here.
  const QSize growth = active != nullptr ? active->Growth() : QSize();
  switching_ = true;
  // Running from the back keeps the remaining indices valid while tabs disappear.
  for (int i = PageCount() - 1; i >= 1; --i) {
    QWidget* page = tabs_->widget(i);
    tabs_->removeTab(i);
    // removeTab only detaches the widget, so it has to be deleted separately.
    delete page;
  }
  tabs_->setCurrentIndex(0);
  switching_ = false;
  // No page counts as entered now. ShowRebuiltPage must follow to enter one, and it does so
  // without asking the old page.
  shownIndex_ = -1;
  // The pages' sizes leave the layout before the sheet shrinks back.
  if (layout() != nullptr) layout()->activate();
  if (growth.width() > 0 || growth.height() > 0) Grow(QSize(-growth.width(), -growth.height()));
}

void PropertySheet::ShowRebuiltPage(int index) {
  // The inner max keeps the upper bound at 0 when there are no pages, as std::clamp needs bounds
  // in order.
  index = std::clamp(index, 0, std::max(PageCount() - 1, 0));
  if (!entered_) {
    startPage_ = index;
    return;
  }
  switching_ = true;
  tabs_->setCurrentIndex(index);
  switching_ = false;
  EnterPage(index);
}

void PropertySheet::OnTabChanged(int index) {
  // Adding the first page to the tabs also raises this notice; entered_ is still false then, so no
  // page is activated too early.
  if (switching_ || !entered_ || index == shownIndex_) return;
  // Changed by other means (the tab bar's keys): the page left must agree.
  PropertyPage* left = Page(shownIndex_);
  // The tab has already moved, so a refusal must put it back, with switching_ set to keep that
  // step from coming in here again.
  if (left != nullptr && !left->OnKillActive()) {
    switching_ = true;
    tabs_->setCurrentIndex(shownIndex_);
    switching_ = false;
    return;
  }
  EnterPage(index);
}

void PropertySheet::showEvent(QShowEvent* event) {
  VelDialog::showEvent(event);
  // A sheet that is hidden and shown again keeps its page and its size.
  if (entered_) return;
  entered_ = true;
  // The layout must have run before the size is taken, since each later Grow counts from
  // builtSize_.
  if (layout() != nullptr) layout()->activate();
  builtSize_ = size();
  const int start = std::clamp(startPage_, 0, std::max(PageCount() - 1, 0));
  switching_ = true;
  tabs_->setCurrentIndex(start);
  switching_ = false;
  EnterPage(start);
}

bool PropertySheet::ExchangeFields(bool read) {
  PropertyPage* page = ActivePage();
  return page == nullptr || page->ExchangeFields(read);
}

void PropertySheet::accept() {
  // The active page is read (and its callback run) once more; a failed
  // field keeps the sheet open on it.
  if (PropertyPage* page = ActivePage(); page != nullptr && !page->DataExchange(true)) return;
  // Only the active page was read above; a page left earlier was read by OnKillActive at that
  // time.
  for (int i = 0; i < PageCount(); ++i) Page(i)->OnOK();
  QDialog::accept();
}

void PropertySheet::reject() {
  // Comes first so that no field of the page is validated while the sheet is closing.
  SuppressActivePageCommit();
  for (int i = 0; i < PageCount(); ++i) Page(i)->OnCancel();
  VelDialog::reject();
}

void PropertySheet::ShowHelp() {
  SuppressActivePageCommit();
  PropertyPage* page = ActivePage();
  const int32_t topic = page != nullptr ? page->GetHelpTopic() : 0;
  // A topic of 0 means the page has no help of its own, and the dialog's help opens instead.
  if (topic != 0) {
    page->ShowHelp();
  } else {
    VelDialog::ShowHelp();
  }
}

void PropertySheet::SuppressActivePageCommit() {
  if (PropertyPage* page = ActivePage()) page->SetSuppressCommit(true);
}

bool PropertySheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tabs_->tabBar() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int index = tabs_->tabBar()->tabAt(mouse->position().toPoint());
    // The press is swallowed even when the page refuses to go; passed on, it would let the tab bar
    // switch by itself. A press on the tab already shown goes through as usual.
    if (mouse->button() == Qt::LeftButton && index >= 0 && index != shownIndex_) {
      SetActivePage(index);
      return true;
    }
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    // The page keys ask the active page first, as a click on a tab does.
    const int step = PageStepOf(*keyEvent);
    if (step != 0 && widget != nullptr && isAncestorOf(widget) && PageCount() > 0) {
      // Adding the count keeps the remainder positive: with 3 pages, going back from page 0 gives
      // (0 - 1 + 3) % 3 = 2.
      SetActivePage((ActiveIndex() + step + PageCount()) % PageCount());
      return true;
    }
    // Leaving keys: nothing typed on the page is validated any more.
    if (widget != nullptr && (widget == this || isAncestorOf(widget)) &&
        (key == Qt::Key_Escape || key == Qt::Key_F1)) {
      SuppressActivePageCommit();
    }
  } else if (event->type() == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The press may land on a child of a button, so the parents are searched up to the sheet. The
    // filter runs before the button receives the press, so the flag is set by the time focus
    // changes.
    for (QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
      const uint16_t id = ControlId(w);
      if (id == kControlIdCancel || id == kControlIdHelp || id == kControlIdSheetHelp) {
        SuppressActivePageCommit();
        break;
      }
    }
  }
  return VelDialog::eventFilter(watched, event);
}

bool PropertySheet::event(QEvent* event) {
  // On activation the user is back: the page validates again.
  if (event->type() == QEvent::WindowActivate) {
    if (PropertyPage* page = ActivePage()) page->SetSuppressCommit(false);
  }
  return VelDialog::event(event);
}

void PropertySheet::RouteHookedMouse(QEvent::Type type, Qt::MouseButton button, QWidget* target,
                                     QPoint globalPos) {
  SketchView* view = SketchViewOfClientArea(target);
  Sketch* sketch = view != nullptr ? view->ViewSketch() : nullptr;
  // Away from any sketch there is nothing to pick, so the candidate is given up.
  if (sketch == nullptr) {
    DropPickCandidate();
    BeepForMouseDown(type);
    return;
  }
  const ScreenPoint point = view->ToSketch(view->viewport()->mapFromGlobal(globalPos));
  const PickActionSource source = [this](GObj* object) { return PickActionFor(object); };
  if (type == QEvent::MouseMove) {
    const bool candidate = DialogPickHover(*sketch, point, source);
    RequestViewUpdate(sketch, true);
    // Set after the hover test, since the cursor depends on whether that test found a candidate
    // and on which object it is.
    view->viewport()->setCursor(
        CursorForKind(PickCursorKind(candidate, candidate ? DialogPickCandidate() : nullptr)));
  } else if (type == QEvent::MouseButtonPress && button == Qt::LeftButton) {
    DialogPickAction action;
    // A click can be taken and still leave the action empty, when the dialog refuses the object;
    // both that and a click not taken end in the beep.
    if (DialogPickClick(*sketch, point, source, &action) && action) {
      RefreshPages(true);
      // The action changes the context directly, and its non-zero result asks for the controls to
      // be reloaded.
      if (action(Context()) != 0) RefreshPages(false);
    } else {
      DialogBeep();
    }
  }
}

}  // namespace vel
