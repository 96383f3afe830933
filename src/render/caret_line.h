#pragma once
// The text caret: an inverted line that a second identical call erases,
// and its slant in italic text.
#include <QPoint>

#include "engine/base/text_style.h"
#include "render/text_draw_state.h"

namespace vel {

class DeviceContext;

// The device context the caret is shown on (null when none).
void SetCaretDeviceContext(DeviceContext* dc);
DeviceContext* CaretDeviceContext();

// With ownContext the line is drawn only when the state's window device
// context is the caret's, in the device form; otherwise on the caret's
// device context when one is set.
void DrawXorCaretLine(TextDrawState* state, QPoint from, QPoint to, bool ownContext);
// Leans the caret by a fifth of its height in slanted styles (S = 2);
// otherwise moves it one pixel left.
void SlantCaretLine(const TextStyle& style, QPoint* bottom, QPoint* top);

}  // namespace vel
