// The program's registration answers the seams the drawing and text
// libraries read: a line lost from the wiring leaves labels, cells, caption
// texts or fonts silently undrawn rather than failing anywhere else.
#include <string>
#include <utility>
#include <vector>

#include "engine/services/modules.h"
#include "program_fixture.h"
#include "render/axis_drawing.h"
#include "render/box_drawing.h"
#include "render/button_draw.h"
#include "render/picture_draw.h"
#include "render/style_fonts.h"
#include "render/table_drawing.h"
#include "render/text_marks.h"
#include "render/text_painter.h"
#include "text/active_text_editor.h"
#include "text/caption_internal.h"
#include "text/captions.h"
#include "text/font_table.h"
#include "text/in_place_edit.h"
#include "text/info_popups.h"
#include "text/label_placement.h"
#include "text/text_editor.h"
#include "text/text_node_types.h"
#include "text/text_object_style.h"
#include "text/text_style_ops.h"

namespace vel {
namespace program_testing {
namespace {

class RenderTextSeams : public ProgramFixture {};

template <class T>
std::pair<std::string, bool> Answered(const char* name) {
  return {name, ProgramModules().Hooks<T>().Installed()};
}
template <class T>
std::pair<std::string, bool> Served(const char* name) {
  return {name, ProgramModules().Service<T>().Installed()};
}

TEST_F(RenderTextSeams, TheProgramAnswersWhatDrawingAndTextAsk) {
  const std::vector<std::pair<std::string, bool>> seams = {
      Served<TextPainter>("tick labels, table cells and caption texts"),
      Served<ButtonPainter>("button faces"),
      Served<PicturePainter>("pictures"),
      Served<TextFaces>("style fonts and symbols"),
      Answered<GlyphQueryHook>("glyph coverage"),
      Answered<CustomNodeDrawing>("custom text nodes"),
      Answered<TextOutputScaleSource>("output scale of text"),
      Answered<LabelMeasurerHook>("label sizes"),
      Answered<CaptionLayoutHooks>("caption layout"),
      Answered<CaptionTextRecordHook>("caption text records"),
      Answered<PulseFadeSetterHook>("reference pulse"),
      Answered<CaptionEditStarterHook>("new caption edits"),
      Answered<InPlaceEditHooks>("in-place editing"),
      Answered<TextEditorBeeperHook>("editor beep"),
      Answered<AvoidedRectsHook>("popup balloons"),
  };
  for (const auto& [name, answered] : seams) EXPECT_TRUE(answered) << name;
  // The frame follows the open text editors (its symbol bar).
  EXPECT_EQ(ProgramModules().Subscribers<ActiveTextEditorObserver>().Size(), 1u);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
