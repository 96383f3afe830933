#pragma once
// Action buttons in printed and copied output: the screen rectangle moves
// into output pixels for the button's own drawing and comes back after.
namespace vel {

struct DrawContext;
struct GObj;
struct OutputRecord;

void DrawButtonScaled(DrawContext* dc, GObj* obj, OutputRecord* output);

}  // namespace vel
