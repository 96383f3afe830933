#pragma once
// The Properties sheet of one sketch object: the pages of the run's blocks
// in the sheet's order, titled "^A的属性". While it is open a click on
// another object of the sketch stores the current one and moves the sheet
// there (on the Object page, or with Shift on the page shown last when the
// new object has it). Pages plug in by their factory, one per kind.
#include <array>
#include <cstdint>

#include "dialogs/base/property_sheet.h"
#include "properties/properties_run.h"

namespace vel {

class Modules;

// Makes the page of one kind over its block, or null when the object has
// nothing to show on it yet.
using PropertyPageFactory = PropertyPage* (*)(PropertiesRun& run, int32_t kind, DialogField* block);

struct PropertyPageViews {
  PropertyPageFactory object, label, marker, opacity, plot, value, animation, hideShow, move,
      scroll, link, series, iteration, parameter, table, axis, function;
};
inline constexpr std::array<PropertyPageFactory PropertyPageViews::*, kPropertyPageKinds>
    kPageViewOf = {
        &PropertyPageViews::object,    &PropertyPageViews::label,     &PropertyPageViews::marker,
        &PropertyPageViews::opacity,   &PropertyPageViews::plot,      &PropertyPageViews::value,
        &PropertyPageViews::animation, &PropertyPageViews::hideShow,  &PropertyPageViews::move,
        &PropertyPageViews::scroll,    &PropertyPageViews::link,      &PropertyPageViews::series,
        &PropertyPageViews::iteration, &PropertyPageViews::parameter, &PropertyPageViews::table,
        &PropertyPageViews::axis,      &PropertyPageViews::function};

bool InstallPropertyPageView(Modules& modules, PropertyPageKind kind, PropertyPageFactory make);

// A page of the sheet: bound to its block through the sheet's control map,
// with the page's help topic.
class ObjectPropertyPage : public PropertyPage {
  Q_OBJECT

 public:
  ObjectPropertyPage(const QString& title, PropertiesRun& run, int32_t kind, DialogField* block,
                     int32_t sizingControlId);
  PropertiesRun& Run() const { return run_; }

 private:
  PropertiesRun& run_;
};

class ObjectPropertiesSheet : public PropertySheet {
  Q_OBJECT

 public:
  ObjectPropertiesSheet(Modules& modules, PropertiesRun& run, bool picking,
                        QWidget* parent = nullptr);
  ~ObjectPropertiesSheet() override;

  // Points the sheet at the run's object: its pages (the first one kept
  // and reloaded), the start page and the title.
  void BuildPagesForSelection(int32_t startKind);
  // Remember: take the pages down to the first (its controls saved);
  // otherwise build them again.
  void RefreshPages(bool remember) override;
  // The kind of the page shown last.
  int32_t LastShownKind() const { return lastShown_; }
  // Stores the pages into the current object and moves the sheet to
  // another, on its Object page (a parent or child chosen on that page).
  void MoveToObject(GObj* obj);
  // The page of a kind, or null.
  PropertyPage* PageOfKind(int32_t kind) const;

  void RouteHookedMouse(QEvent::Type type, Qt::MouseButton button, QWidget* target,
                        QPoint globalPos) override;

 protected:
  DialogPickAction PickActionFor(GObj* object) override;
  void done(int result) override;

 private:
  Modules& modules_;
  PropertiesRun& run_;
  int32_t lastShown_ = 0;
};

// Runs the sheet modally over the run (the program's `PropertiesSheet`).
int32_t RunObjectPropertiesSheet(PropertiesRun& run, bool picking, int32_t* lastShown);

// The sheet and the pages built so far, into the program's modules.
void InstallObjectPropertiesSheet(Modules& modules);

}  // namespace vel
