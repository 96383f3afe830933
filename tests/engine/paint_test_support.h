/*
 * The fixture swaps five slots of each class in the global class table for free functions that
 * append text lines to one log, and installs its own members as the program's services. The slots
 * receive no fixture, so they reach the log through the one recorder behind Rec(), which SetUp
 * points at the fixture's log. A test creates objects with Make, links them with Ring, paints
 * through dc, which writes to the same log, and compares the lines in order. TearDown puts the
 * class table back, so slots changed inside a test don't leak into the next one.
 */
#pragma once
// A sketch with hand-built layer rings, class draw slots that record their
// calls, and service fakes for labels, the shell and the preferences; shared
// by the selection, painting and extent tests.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/base/catalogue.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"
#include "fakes/recording_draw_context.h"

namespace vel::painttest {

using Log = std::vector<std::string>;

// The maps are keyed by object address, so their entries mean something only for the current
// sketch; SetUp and TearDown both replace the whole recorder.
struct Recorder {
  Log* log = nullptr;
  std::map<const GObj*, std::string> names;
  std::map<const GObj*, ShortRect> labelRects;
  std::map<const GObj*, int32_t> hitAnswers;
  int32_t needsLabelUpdate = 1;
  // Overwritten by each SlotDraw call, so after a paint it holds the area seen by the last object
  // drawn, or stays empty if none was.
  ShortRect paintAreaSeen = ShortRect::Empty();
  const Sketch* painted = nullptr;  // the sketch the fixture paints

  std::string Name(const GObj* obj) const {
    auto it = names.find(obj);
    return it == names.end() ? std::string("?") : it->second;
  }
  void Add(const std::string& line) {
    // Without a log the line is dropped, which lets the slots be called while no fixture is set
    // up.
    if (log) log->push_back(line);
  }
};

// The static inside an inline function is one object shared by all including sources, and the
// reference lets SetUp reset it by assignment.
inline Recorder& Rec() {
  static Recorder recorder;
  return recorder;
}

inline void SlotDraw(DrawContext*, GObj* obj) {
  // The slot gets no sketch, so it reads the area through painted, which must be set before
  // anything is drawn.
  Rec().paintAreaSeen = Rec().painted->paintArea;
  Rec().Add("Draw(" + Rec().Name(obj) + ")");
}
inline void SlotDrawSelection(DrawContext*, GObj* obj) {
  Rec().Add("Sel(" + Rec().Name(obj) + ")");
}
inline void SlotDrawScaled(DrawContext*, GObj* obj, OutputRecord*) {
  Rec().Add("Scaled(" + Rec().Name(obj) + ")");
}
inline int32_t SlotHitTest(Sketch&, ScreenPoint, GObj* obj) {
  Rec().Add("HitTest(" + Rec().Name(obj) + ")");
  auto it = Rec().hitAnswers.find(obj);
  // An object without an entry counts as hit; a test lists only the objects that should answer
  // otherwise.
  return it == Rec().hitAnswers.end() ? 1 : it->second;
}
inline int32_t SlotNeedsLabelUpdate(const Sketch&, GObj*) {
  return Rec().needsLabelUpdate;
}

// The labels and the in-place editor.
class Text : public LabelServices, public EditorServices {
 public:
  // An object without an entry has no label rectangle: the result is false and out is left
  // untouched.
  bool GetLabelRect(const Sketch*, const GObj* obj, ShortRect* out) override {
    auto it = Rec().labelRects.find(obj);
    if (it == Rec().labelRects.end()) return false;
    *out = it->second;
    return true;
  }
  void PaintLabel(DrawContext*, GObj* obj) override { Rec().Add("Label(" + Rec().Name(obj) + ")"); }
  void ApplyTextStyle(Sketch&, GObj* obj, const TextStyle& style) override {
    Rec().Add("ApplyTextStyle(" + Rec().Name(obj) + ")");
    // Zero means "leave as it is": a style with size 12 and weight 0 changes the size and keeps
    // the object's weight.
    if (style.size != 0) obj->textStyle.size = style.size;
    if (style.weight != 0) obj->textStyle.weight = style.weight;
  }
  bool GetEditorRect(Sketch*, ShortRect* out) override {
    // An empty rectangle stands for no open editor, which is the state each test starts in.
    if (editor.IsEmpty()) return false;
    *out = editor;
    return true;
  }
  ShortRect editor = ShortRect::Empty();
};

class Document : public DocumentServices {
 public:
  const EnginePreferences& Preferences() override { return preferences; }
  void SetDefaultTextStyle(int32_t category, const TextStyle& style) override {
    Rec().Add("SetDefaultTextStyle(" + std::to_string(category) + ")");
    appDefaults[category] = style;
  }
  EnginePreferences preferences;
  std::map<int32_t, TextStyle> appDefaults;
};

class Shell : public ShellServices {
 public:
  void DropViewBuffers(FrameworkDocument* document) override {
    Rec().Add(document ? "DropViewBuffers(doc)" : "DropViewBuffers(null)");
  }
  void ScheduleScrollRangeUpdate(FrameworkDocument*) override { Rec().Add("ScheduleScrollRange"); }
};

class Command : public CommandServices {
 public:
  void MarkCommandClassDirty(RefreshClass c) override {
    Rec().Add("MarkCommandClassDirty(" + std::to_string(ToIndex(c)) + ")");
  }
};

// The view, and the pointer's touch mode.
class View : public ViewServices, public PointerServices {
 public:
  int32_t TouchMode() override { return touch; }
  int32_t UpdateActiveViewVisibleRect(const Sketch& /*sketch*/) override {
    Rec().Add("UpdateVisibleRect");
    return 1;
  }
  int32_t touch = 0;
};

class Draw : public DrawServices {
 public:
  bool OutputScalingInProgress() override { return scaling; }
  bool scaling = false;
};

class PaintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy has to be taken before the loop below overwrites the slots, since TearDown restores
    // the table from it.
    savedClasses_ = ClassTable();
    Rec() = Recorder{};
    Rec().log = &log;
    for (GObjClass& cls : ClassTable()) {
      cls.Draw = &SlotDraw;
      cls.DrawSelection = &SlotDrawSelection;
      cls.DrawScaled = &SlotDrawScaled;
      cls.HitTest = &SlotHitTest;
      cls.NeedsLabelUpdate = &SlotNeedsLabelUpdate;
    }
    // The text and view objects are each installed twice, once for each interface they implement.
    // All fakes are in place before CreateSketch is handed the modules.
    ProgramModules().Service<LabelServices>().Install(&text);
    ProgramModules().Service<EditorServices>().Install(&text);
    ProgramModules().Service<DocumentServices>().Install(&document);
    ProgramModules().Service<ShellServices>().Install(&shell);
    ProgramModules().Service<CommandServices>().Install(&command);
    ProgramModules().Service<ViewServices>().Install(&view);
    ProgramModules().Service<PointerServices>().Install(&view);
    ProgramModules().Service<DrawServices>().Install(&draw);
    ResetCommandStateForTesting();
    sketch = CreateSketch(nullptr, ProgramModules());
    Rec().painted = sketch;
    sketch->canvas = ShortRect{0, 0, 999, 799};
    sketch->dirty = ShortRect::Empty();
  }
  void TearDown() override {
    // The sketch is destroyed while the recording slots and the recorder are still in place; the
    // table and the recorder are reset only afterwards.
    DestroySketch(sketch);
    ResetCommandStateForTesting();
    ClassTable() = savedClasses_;
    Rec() = Recorder{};
  }

  // A defined, shown object with the given screen (and extent) rectangle,
  // appended to the sketch list.
  GObj* Make(ObjectClass cls, const std::string& name, ShortRect rect = ShortRect{10, 10, 20, 20}) {
    // The new object joins the sketch list but no layer ring, so a test must also pass it to Ring
    // to have it painted.
    GObj* obj = AllocObjectStorage(*sketch, ToIndex(cls));
    obj->defined = 1;
    obj->screenRect = rect;
    obj->extentRect = rect;
    Rec().names[obj] = name;
    obj->prev = sketch->lastObject;
    obj->next = kNoObject;
    // The old tail must be linked before lastObject moves on. With an empty list there is no tail,
    // and the new object becomes the first one as well.
    if (GObj* last = sketch->At(sketch->lastObject)) {
      last->next = obj->self;
    } else {
      sketch->firstObject = obj->self;
    }
    sketch->lastObject = obj->self;
    return obj;
  }

  // Links the objects into a circular ring with the first as its head.
  void Ring(int32_t layer, const std::vector<GObj*>& objs) {
    const size_t n = objs.size();
    for (size_t i = 0; i < n; ++i) {
      // The indexes wrap: with three objects, the last one's next is (2 + 1) % 3 = 0 and the first
      // one's previous is (0 + 3 - 1) % 3 = 2. Adding n first keeps the unsigned index from going
      // below zero. A single object links to itself.
      objs[i]->ringNext = objs[(i + 1) % n]->self;
      objs[i]->ringPrev = objs[(i + n - 1) % n]->self;
    }
    // An empty list skips the loop and clears the layer's head.
    sketch->layerRings[layer] = n ? objs[0]->self : kNoObject;
  }

  // Log lines of the class slots and label painting only.
  Log Drawn() const {
    Log out;
    for (const std::string& line : log) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The bracket is part of the prefix, which keeps out longer names that begin alike.
      if (line.rfind("Draw(", 0) == 0 || line.rfind("Sel(", 0) == 0 ||
          line.rfind("Scaled(", 0) == 0 || line.rfind("Label(", 0) == 0) {
        out.push_back(line);
      }
    }
    return out;
  }
  int Count(const std::string& line) const {
    int n = 0;
    // Whole lines are compared, so the arguments must match too: "Composite(0)" does not count
    // "Composite(1)".
    for (const std::string& l : log) n += l == line;
    return n;
  }

  // Declared ahead of dc, which keeps its address, so the log is built before the context and
  // outlives it.
  Log log;
  Text text;
  Document document;
  Shell shell;
  Command command;
  View view;
  Draw draw;
  fakes::RecordingDrawContext dc{&log};
  Sketch* sketch = nullptr;

 private:
  std::array<GObjClass, kClassCount> savedClasses_{};
};

}  // namespace vel::painttest
