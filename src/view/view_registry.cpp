/*
 * Keeps the process-wide list of live sketch views and a map from document to active view. Both
 * hold plain pointers and own nothing, so a view has to be unregistered before it is destroyed.
 * Lookups go through DocumentKey, which lets the pages of one document find each other's views.
 */
#include "view/view_registry.h"

#include <algorithm>
#include <unordered_map>

#include "engine/sketch/sketch.h"
#include "view/sketch_view.h"

namespace vel {
namespace {

std::vector<SketchView*>& Views() {
  static std::vector<SketchView*> views;
  return views;
}

std::unordered_map<const void*, SketchView*>& ActiveViews() {
  static std::unordered_map<const void*, SketchView*> active;
  return active;
}

// Views of one document share a key; a sketch without a document is its
// own key.
const void* DocumentKey(const Sketch* sketch) {
  if (sketch == nullptr) return nullptr;
  return sketch->document != nullptr ? static_cast<const void*>(sketch->document)
                                     : static_cast<const void*>(sketch);
}

}  // namespace

void RegisterSketchView(SketchView* view) {
  if (view == nullptr) return;
  auto& views = Views();
  // A second registration is ignored, and appending keeps the list in order of age, which
  // PrimaryView relies on.
  if (std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
}

void UnregisterSketchView(SketchView* view) {
  auto& views = Views();
  views.erase(std::remove(views.begin(), views.end(), view), views.end());
  auto& active = ActiveViews();
  // The whole map is walked because a view that has changed sketch may be active under more than
  // one key.
  for (auto it = active.begin(); it != active.end();) {
    it = it->second == view ? active.erase(it) : std::next(it);
  }
}

std::vector<SketchView*> ViewsOf(const Sketch* sketch) {
  std::vector<SketchView*> out;
  const void* key = DocumentKey(sketch);
  // Without this test a null sketch would match the views that show no sketch, since their key is
  // null too.
  if (key == nullptr) return out;
  for (SketchView* view : Views()) {
    if (DocumentKey(view->ViewSketch()) == key) out.push_back(view);
  }
  return out;
}

std::vector<SketchView*> ViewsOfDocument(const FrameworkDocument* document) {
  std::vector<SketchView*> out;
  if (document == nullptr) return out;
  for (SketchView* view : Views()) {
    const Sketch* sketch = view->ViewSketch();
    if (sketch != nullptr && sketch->document == document) out.push_back(view);
  }
  return out;
}

SketchView* ActiveSketchView(const Sketch* sketch) {
  const void* key = DocumentKey(sketch);
  if (key == nullptr) return nullptr;
  auto it = ActiveViews().find(key);
  return it == ActiveViews().end() ? nullptr : it->second;
}

void SetActiveSketchView(SketchView* view) {
  if (view == nullptr) return;
  // The key is taken from the sketch shown now; a view that later shows another document needs a
  // new call to become active there.
  const void* key = DocumentKey(view->ViewSketch());
  if (key != nullptr) ActiveViews()[key] = view;
}

SketchView* PrimaryView(const Sketch* sketch) {
  if (SketchView* active = ActiveSketchView(sketch)) return active;
  const std::vector<SketchView*> views = ViewsOf(sketch);
  return views.empty() ? nullptr : views.front();
}

}  // namespace vel
