#pragma once
// Two custom nodes of command prompts: a check-box frame standing in a line
// of text, and a node whose drawing is done by its owner's callback.
#include <cstdint>

#include "render/text_draw_state.h"
#include "text/text_node.h"

namespace vel {

class RenderContext;

// The check state of a frame control.
inline constexpr int32_t kCheckUnchecked = 0;
inline constexpr int32_t kCheckChecked = 1;
inline constexpr int32_t kCheckIndeterminate = 2;
// The kind of frame; the node keeps its number in a data word.
enum class CheckFrame : int32_t {
  CheckBox = 0,
  Radio = 1,
};

// The space between the frame and the text after it.
inline constexpr int32_t kCheckboxTextMargin = 4;

// A check-box node, checked, with a check-box frame: the size of the font's ascent a
// (rounded up to an even number) plus the margin wide, 3a/4 above and a/4
// below the baseline. Null when memory runs out.
TextNode* CheckboxTextNode();
// Its state (data word 0) and kind (word 1); the node lays out anew.
void SetCheckboxState(TextNode* node, int32_t checked);
int32_t CheckboxState(const TextNode* node);

// Draws a check box or radio button frame in the rectangle: a white face in a dark frame, with a
// tick (a dot for a radio button) when checked and a grey face when indeterminate.
void DrawCheckFrame(RenderContext* context, const ShortRect& rect, int32_t checked,
                    CheckFrame kind);

// A node whose drawing calls the callback with the node, the drawing state,
// the user data and the extra value; it takes a box of `size` pixels square
// on the baseline. Null when memory runs out.
using TextNodeCallback = void (*)(TextNode* node, TextDrawState* state, intptr_t userData,
                                  intptr_t extra);
TextNode* CallbackTextNode(TextNodeCallback callback, intptr_t userData, intptr_t extra,
                           int32_t size);

}  // namespace vel
