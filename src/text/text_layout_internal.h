#pragma once
// Helpers shared by the layout, leaf, structure and walk files.
#include "render/measuring_context.h"
#include "render/render_context.h"
#include "render/text_cache.h"
#include "text/text_layout.h"

namespace vel {

// A text level opened for measuring or walking outside a draw; borrows the
// measuring context when the state has none.
class MeasurePass {
 public:
  explicit MeasurePass(TextDrawState* state) : state_(state) {
    if (state_->context == nullptr) {
      state_->context = AcquireDrawContext(nullptr);
      borrowed_ = true;
    }
    state_->context->BeginHdcDrawing();
    PushTextState(state_->context);
    SelectTextStyle(state_);
  }
  ~MeasurePass() {
    PopTextState(state_->context);
    state_->context->EndHdcDrawing();
    if (borrowed_) {
      ReleaseDrawContext(state_->context);
      state_->context = nullptr;
    }
  }
  MeasurePass(const MeasurePass&) = delete;
  MeasurePass& operator=(const MeasurePass&) = delete;

 private:
  TextDrawState* state_;
  bool borrowed_ = false;
};

// Hit testing of containers: the child under x, entered with the point
// clamped into its box (index counted from the node's start).
int32_t TextChildUnderX(TextNode* node, TextDrawState* state, int32_t x, int32_t y, TextNode** hit);

// The layout slots of the paragraph, leaf and structure types
// (text_paragraph_layout.cpp, text_leaves.cpp, text_structures.cpp).
extern const TextLayoutOps kParagraphLayout;
extern const TextLayoutOps kRunLayout;
extern const TextLayoutOps kSymbolLayout;
extern const TextLayoutOps kChoiceLayout;
extern const TextLayoutOps kStyleLayout;
extern const TextLayoutOps kCustomLayout;
extern const TextLayoutOps kBracketLayout;
extern const TextLayoutOps kFractionLayout;
extern const TextLayoutOps kScriptLayout;

inline int16_t ClampPen(int32_t v) {
  return static_cast<int16_t>(v < -30000 ? -30000 : v > 30000 ? 30000 : v);
}

}  // namespace vel
