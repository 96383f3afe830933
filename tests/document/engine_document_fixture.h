#pragma once
// Documents with pages over recording fakes: the engine services, the
// view's visible-rectangle hook and the document hooks. The engine's
// current and displayed sketch are cleared after every test.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/engine_document.h"
#include "document/engine_document_hooks.h"
#include "document/page.h"
#include "engine/base/short_rect.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "fakes/fake_services.h"

namespace vel::testing_support {

// The view stores a fixed rectangle into the sketch it is asked about.
class VisibleRectView : public fakes::FakeView {
 public:
  explicit VisibleRectView(fakes::CallLog* log) : FakeView(log) {}
  int32_t UpdateSketchVisibleRect(const Sketch& sketch) override {
    // A view writes through its own handle on the sketch; the fake has none.
    Sketch& viewed = const_cast<Sketch&>(sketch);
    stored.push_back(&viewed);
    viewed.visibleRect = rect;
    return 1;
  }
  ShortRect rect{10, 20, 310, 220};
  std::vector<Sketch*> stored;  // the sketch of each call
};

class RecordingDocumentHooks : public EngineDocumentHooks {
 public:
  void PageShown(FrameworkDocument* owner, int32_t index) override {
    shown.emplace_back(owner, index);
  }
  bool ToolListModified(ToolList* /*list*/) override { return toolsModified; }
  void FreeToolList(ToolList* list) override { freedTools.push_back(list); }
  int32_t ActionButtonId(GObj* button) override {
    auto it = buttonIds.find(button);
    return it == buttonIds.end() ? -1 : it->second;
  }
  void PerformButtonAction(Sketch& sketch, GObj* button) override {
    performed.push_back(button);
    performedIn.push_back(&sketch);
  }
  Status BuildMenuBar(std::span<const uint8_t> block) override {
    const std::string name(block.begin(), block.end());
    built.push_back(name);
    auto it = buildResults.find(name);
    return it == buildResults.end() ? 0 : it->second;
  }
  std::span<const uint8_t> ApplicationMenuBlock() override { return appBlock; }
  std::span<const uint8_t> BuiltInMenuBlock() override { return builtInBlock; }

  std::vector<std::pair<FrameworkDocument*, int32_t>> shown;
  bool toolsModified = false;
  std::vector<ToolList*> freedTools;
  std::map<GObj*, int32_t> buttonIds;
  std::vector<GObj*> performed;
  std::vector<Sketch*> performedIn;
  std::vector<std::string> built;              // blocks passed to BuildMenuBar, as text
  std::map<std::string, Status> buildResults;  // result per block text (0 otherwise)
  std::vector<uint8_t> appBlock;
  std::vector<uint8_t> builtInBlock;
};

// Counts the events a sketch's listeners receive.
struct SketchEvents {
  std::vector<int32_t> events;
  std::vector<void*> senders;
  static void Record(void* sender, void* object, int32_t event) {
    auto* self = static_cast<SketchEvents*>(object);
    if (sender == nullptr && event == 0) return;  // removal notice
    self->events.push_back(event);
    self->senders.push_back(sender);
  }
  int32_t Count(int32_t event) const {
    int32_t n = 0;
    for (int32_t e : events) n += e == event ? 1 : 0;
    return n;
  }
};

class EngineDocumentFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A document for the owner with count pages.
  SketchDocument* MakeDocument(int32_t pages, FrameworkDocument* owner = nullptr);
  // Makes the page its document's current page and the engine's current
  // and displayed sketch, as when the user works on it.
  void Display(PageRecord* page);
  // One undo step in the page's sketch.
  void PushStep(PageRecord* page);
  // A linked object of the class in the page's sketch, without undo.
  GObj* AddObject(PageRecord* page, int32_t classIndex);
  SketchEvents* Watch(PageRecord* page);

  static FrameworkDocument* Owner(int n) {
    return reinterpret_cast<FrameworkDocument*>(static_cast<uintptr_t>(0x1000 * n));
  }

  fakes::FakeServices services;
  VisibleRectView view{&services.log};
  RecordingDocumentHooks hooks;
  std::vector<SketchDocument*> documents;  // freed after the test
  std::vector<std::unique_ptr<SketchEvents>> watchers;
  std::array<GObjClass, kClassCount> savedClasses{};
};

}  // namespace vel::testing_support
