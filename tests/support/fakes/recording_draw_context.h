#pragma once
// A drawing context that records every call the engine makes, as lines of
// a shared log, so that tests can check what was drawn and in which order.
#include <string>
#include <vector>

#include "engine/paint/draw_context.h"

namespace vel::fakes {

class RecordingDrawContext : public DrawContext {
 public:
  explicit RecordingDrawContext(std::vector<std::string>* log) : log_(log) {}

  int32_t DrawingMode() const override { return drawingMode; }
  void CompositeLayers(int32_t level) override {
    log_->push_back("Composite(" + std::to_string(level) + ")");
  }
  int32_t SetMode(int32_t mode) override {
    log_->push_back("SetMode(" + std::to_string(mode) + ")");
    const int32_t previous = form;
    form = mode;
    return previous;
  }
  void BeginSelectionDrawing(int32_t on) override {
    log_->push_back("BeginSelection(" + std::to_string(on) + ")");
  }
  void SaveState() override { log_->push_back("SaveState"); }
  void RestoreState() override { log_->push_back("RestoreState"); }
  void BeginClipGroup(const ShortRect& r) override {
    log_->push_back("Clip(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                    std::to_string(r.right) + "," + std::to_string(r.bottom) + ")");
  }
  void EndClipGroup() override { log_->push_back("EndClip"); }
  bool BeginTraceDrawing(int32_t layer) override {
    log_->push_back("BeginTrace(" + std::to_string(layer) + ")");
    return hasTraceBuffers;
  }
  void EndTraceDrawing() override { log_->push_back("EndTrace"); }

  int32_t drawingMode = 0;  // a screen context with layer buffers
  int32_t form = kDrawFormVector;
  bool hasTraceBuffers = true;

 private:
  std::vector<std::string>* log_;
};

}  // namespace vel::fakes
