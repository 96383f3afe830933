/*
 * Assembles the Properties sheet from one page per field block of the current run and moves it
 * from object to object. Page makers are kept in a table of hooks indexed by page kind, which
 * InstallObjectPropertiesSheet fills and BuildPagesForSelection reads. A move has a fixed order:
 * RefreshPages(true) stores the edits and drops the pages after the first, the run is given its
 * new target and reopened, and RefreshPages(false) builds pages for what it now holds. The first
 * page, the Object page, survives each move and is only refilled.
 */
#include "dialogs/sheets/object_properties_sheet.h"

#include <QApplication>
#include <QTabWidget>

#include "dialogs/base/dialog_beep.h"
#include "dialogs/sheets/button_pages.h"
#include "dialogs/sheets/iteration_parameter_pages.h"
#include "dialogs/sheets/object_label_pages.h"
#include "dialogs/sheets/plot_page.h"
#include "dialogs/sheets/style_pages.h"
#include "dialogs/sheets/value_function_pages.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "view/sketch_view.h"

namespace vel {
namespace {

// Help topics of the pages (entries of the help topics' list), by kind.
constexpr int32_t kHelpTopics[kPropertyPageKinds] = {7,  8,  22, 20, 9,  10, 11, 12, 13,
                                                     14, 15, 16, 17, 18, 19, 21, 23};

// The context is the run that the sheet's constructor hands to PropertySheet along with this
// function, which makes the cast valid.
int32_t LiveApplyProperties(Sketch* /*sketch*/, void* context) {
  return static_cast<PropertiesRun*>(context)->LiveApply();
}

// The kind selects a member pointer, which is then applied to the hook table. The result may be
// null when no maker is installed, so callers check it.
PropertyPageFactory FactoryOf(Modules& modules, int32_t kind) {
  return modules.Hooks<PropertyPageViews>().Get().*kPageViewOf[static_cast<size_t>(kind)];
}

}  // namespace

bool InstallPropertyPageView(Modules& modules, PropertyPageKind kind, PropertyPageFactory make) {
  return modules.Hooks<PropertyPageViews>().Set(kPageViewOf[static_cast<size_t>(ToIndex(kind))],
                                                make);
}

// The kind indexes both the field counts and the help topics without a check, so it must lie from
// 0 to kPropertyPageKinds - 1.
ObjectPropertyPage::ObjectPropertyPage(const QString& title, PropertiesRun& run, int32_t kind,
                                       DialogField* block, int32_t sizingControlId)
    : PropertyPage(title, sizingControlId, block, &run, &PageFieldControlId, kind,
                   kPageFieldCounts[static_cast<size_t>(kind)]),
      run_(run) {
  SetHelpTopic(kHelpTopics[kind]);
}

// ---------------------------------------------------------------------------

ObjectPropertiesSheet::ObjectPropertiesSheet(Modules& modules, PropertiesRun& run, bool picking,
                                             QWidget* parent)
    : PropertySheet(QString(), &run.RunSketch(), &LiveApplyProperties, &run, picking, parent),
      modules_(modules),
      run_(run) {
  SetPickingEnabled(picking);
  // The pages are built here, so the run must already hold its blocks and start kind when the
  // sheet is created.
  BuildPagesForSelection(run.StartKind());
}

ObjectPropertiesSheet::~ObjectPropertiesSheet() = default;

// Gives null when the current object has no page of this kind.
PropertyPage* ObjectPropertiesSheet::PageOfKind(int32_t kind) const {
  for (int i = 0; i < PageCount(); ++i) {
    if (Page(i) != nullptr && Page(i)->PageId() == kind) return Page(i);
  }
  return nullptr;
}

// Expects either no pages at all or just the Object page. Called with later pages still in place,
// it would add them a second time.
void ObjectPropertiesSheet::BuildPagesForSelection(int32_t startKind) {
  const int32_t object = ToIndex(PropertyPageKind::Object);
  if (PageCount() == 0) {
    if (PropertyPageFactory make = FactoryOf(modules_, object)) {
      if (PropertyPage* page = make(run_, object, run_.Block(object))) AddPage(page);
    }
  } else if (Page(0) != nullptr) {
    // The kept page still shows the former object, so it is filled again from the block.
    Page(0)->ExchangeFields(false);
  }
  for (PropertyPageKind kind : kSheetPageOrder) {
    const int32_t k = ToIndex(kind);
    // A kind without a block does not apply to the object and gets no page. The Object page was
    // dealt with above.
    if (k == object || run_.Block(k) == nullptr) continue;
    PropertyPageFactory make = FactoryOf(modules_, k);
    PropertyPage* page = make != nullptr ? make(run_, k, run_.Block(k)) : nullptr;
    if (page != nullptr) AddPage(page);
  }
  // Falls back to the first page when the new object has no page of the wanted kind.
  int index = 0;
  for (int i = 0; i < PageCount(); ++i) {
    if (Page(i)->PageId() == startKind) index = i;
  }
  ShowRebuiltPage(index);
  const QString title = QString::fromStdU16String(run_.Title());
  SetTitle(title);
  setWindowTitle(title);
}

// Called in pairs around a change of object: with true while the run still holds the old object,
// then with false once it holds the new one.
void ObjectPropertiesSheet::RefreshPages(bool remember) {
  if (!remember) {
    BuildPagesForSelection(run_.StartKind());
    return;
  }
  // What the user set on the page in front is stored with the rest.
  if (PropertyPage* active = ActivePage(); active != nullptr && active != Page(0)) {
    active->ExchangeFields(true);
  }
  // Noted before the removal, which may change the active page; a later Reopen can then ask for
  // the same kind.
  if (PropertyPage* active = ActivePage()) lastShown_ = active->PageId();
  RemovePagesAfterFirst();
  if (Page(0) != nullptr) Page(0)->ExchangeFields(true);
}

void ObjectPropertiesSheet::MoveToObject(GObj* obj) {
  if (obj == nullptr) return;
  // Has to precede the reopening, while the pages' fields still belong to the old object.
  RefreshPages(true);
  // The Object page asked: the sheet goes on there, Shift or not.
  run_.SetSwitchTarget(obj);
  if (run_.Reopen(false, 0)) {
    RefreshPages(false);
  } else {
    reject();
  }
}

// Gives an empty action when there is no object. Otherwise the action keeps the bare pointer, so
// it has to run while the object still exists.
DialogPickAction ObjectPropertiesSheet::PickActionFor(GObj* object) {
  if (object == nullptr) return {};
  return [this, object](void* /*context*/) -> int32_t {
    run_.SetSwitchTarget(object);
    // Shift is read when the action runs, not when it is made.
    const bool shift = (QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
    if (!run_.Reopen(shift, lastShown_)) {
      // Nothing left to show: the sheet closes as cancelled.
      reject();
      return 0;
    }
    return 1;
  };
}

void ObjectPropertiesSheet::RouteHookedMouse(QEvent::Type type, Qt::MouseButton button,
                                             QWidget* target, QPoint globalPos) {
  // The sheet edits objects of its own sketch only.
  SketchView* view = SketchViewOfClientArea(target);
  if (!PickingEnabled() || view == nullptr || view->ViewSketch() != &run_.RunSketch()) {
    DropPickCandidate();
    // Only a press sounds the beep; moves and releases outside the sketch just drop the pending
    // pick.
    if (type == QEvent::MouseButtonPress) DialogBeep();
    return;
  }
  PropertySheet::RouteHookedMouse(type, button, target, globalPos);
}

void ObjectPropertiesSheet::done(int result) {
  // Recorded before the base closes the sheet, so that RunObjectPropertiesSheet can still report
  // the page that was in front.
  if (PropertyPage* active = ActivePage()) lastShown_ = active->PageId();
  PropertySheet::done(result);
}

// ---------------------------------------------------------------------------

int32_t RunObjectPropertiesSheet(PropertiesRun& run, bool picking, int32_t* lastShown) {
  // The sheet lives on the stack and outlasts its modal run, which is why the last page can be
  // read from it afterwards. Callers who do not need that may pass null for lastShown.
  ObjectPropertiesSheet sheet(run.RunModules(), run, picking, VelDialog::MainWindow());
  const int32_t result = sheet.RunModal();
  if (lastShown != nullptr) *lastShown = sheet.LastShownKind();
  return result;
}

namespace {

// Lets code that knows only the PropertiesSheet service open this sheet; it keeps no state of its
// own, so one instance can serve repeated runs.
class QtPropertiesSheet final : public PropertiesSheet {
 public:
  int32_t Run(PropertiesRun& run, bool picking, int32_t* lastShown) override {
    return RunObjectPropertiesSheet(run, picking, lastShown);
  }
};

}  // namespace

void InstallObjectPropertiesSheet(Modules& modules) {
  using K = PropertyPageKind;
  // Static because the service is given its address, which must stay valid after this function
  // returns.
  static QtPropertiesSheet sheet;
  modules.Service<PropertiesSheet>().Install(&sheet);
  InstallPropertyPageView(modules, K::Object, &MakeObjectPage);
  InstallPropertyPageView(modules, K::Label, &MakeLabelPage);
  InstallPropertyPageView(modules, K::Plot, &MakePlotPage);
  InstallPropertyPageView(modules, K::Value, &MakeValuePage);
  InstallPropertyPageView(modules, K::Function, &MakeFunctionPage);
  InstallPropertyPageView(modules, K::Animation, &MakeAnimationPage);
  InstallPropertyPageView(modules, K::Opacity, &MakeOpacityPage);
  InstallPropertyPageView(modules, K::Marker, &MakeMarkerPage);
  InstallPropertyPageView(modules, K::Axis, &MakeAxisPage);
  InstallPropertyPageView(modules, K::Table, &MakeTablePage);
  InstallPropertyPageView(modules, K::Iteration, &MakeIterationPage);
  InstallPropertyPageView(modules, K::Parameter, &MakeParameterPage);
  // These five kinds share one maker, which tells them apart by the kind it is passed.
  for (K kind : {K::HideShow, K::Move, K::Scroll, K::Link, K::Series}) {
    InstallPropertyPageView(modules, kind, &MakeButtonPage);
  }
}

}  // namespace vel
