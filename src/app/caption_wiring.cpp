#include "app/caption_wiring.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include "commands/command_table.h"
#include "commands/split_merge_commands.h"
#include "constructions/caption.h"
#include "engine/dirty_rect.h"
#include "engine/engine_context.h"
#include "engine/services/view_services.h"
#include "interaction/pointer_tools.h"
#include "text/captions.h"
#include "text/captions_draw.h"
#include "text/text_node_types.h"
#include "text/text_template.h"

namespace vel {
namespace {

bool AskWithDialog(std::u16string* text) {
  bool ok = false;
  const QString typed =
      QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("文本"),
                            QStringLiteral("文本:"), QLineEdit::Normal, QString(), &ok);
  if (!ok) return false;
  *text = typed.toStdU16String();
  return true;
}

CaptionTextPrompt g_prompt = &AskWithDialog;

// The typed text goes into the new caption's paragraph: template text when
// it reads as one, else one run.
void FillCaption(GObj* obj, const std::u16string& typed) {
  if (!HasCaptionLayout(obj) || typed.empty()) return;
  TextNode* paragraph = FindParagraph(AsCaption(obj)->text.root);
  if (paragraph == nullptr) return;
  TextNode* content = nullptr;
  if (typed[0] == u'<' && ParseTextTemplate(&content, typed.c_str()) > kTemplateTolerated) {
    if (content != nullptr) FreeTextNode(content);
    content = nullptr;
  }
  if (content == nullptr) {
    content = CreateTextNode(kTextRow, nullptr, 0);
    if (content == nullptr) return;
    if (NewTextRun(content, typed.data(), static_cast<int32_t>(typed.size())) == nullptr) {
      FreeTextNode(content);
      return;
    }
  }
  TextNode* line = paragraph->firstChild;
  if (line != nullptr && line->type == kTextRow) {
    AppendTextNode(content, line);
  } else {
    AppendTextNode(content, paragraph);
  }
  InvalidateObject(obj);
  caption::ResetLayout(obj);
  InvalidateObject(obj);
  ViewSvc().RequestViewUpdate(0);
}

// Asked after the click's handling is over, on the same caption of the
// same sketch if it is still there.
void StartEditing(GObj* obj, int32_t) {
  Sketch* sketch = CurrentSketch();
  const ObjRef ref = obj->self;
  QTimer::singleShot(0, [sketch, ref] {
    if (CurrentSketch() != sketch) return;
    std::u16string typed;
    if (!g_prompt(&typed)) return;
    if (GObj* caption = ObjectAt(ref)) FillCaption(caption, typed);
  });
}

class TextTool : public PointerTool {
 public:
  void Press(int32_t, int32_t, ScreenPoint point) override {
    CreateCaptionAtPoint(point.x, point.y, 0, 0);
    ViewSvc().RequestViewUpdate(0);
  }
};

TextTool g_textTool;

}  // namespace

void SetCaptionTextPrompt(CaptionTextPrompt prompt) {
  g_prompt = prompt != nullptr ? prompt : &AskWithDialog;
}

void InstallCaptionWiring() {
  InstallCaptions();
  InstallCaptionDrawing();
  SetCaptionEditStarter(&StartEditing);
  PointerTools().Register(kToolText, &g_textTool);
  SetCommandAction(kActionMergeTextToPoint, [](int32_t) { MergeTextToPointCommand(); });
}

void UninstallCaptionWiring() {
  PointerTools().Unregister(kToolText, &g_textTool);
  SetCaptionEditStarter(nullptr);
}

}  // namespace vel
