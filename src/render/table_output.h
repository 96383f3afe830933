#pragma once
// Tables in printed and copied output: the table's rectangle moves into
// output pixels, its cells are measured again at the output metrics, and
// the table's own drawing routine (frame included) paints it; then the
// rectangle goes back.
namespace vel {

struct DrawContext;
struct GObj;
struct OutputRecord;

void DrawTableScaled(DrawContext* dc, GObj* obj, OutputRecord* output);

}  // namespace vel
