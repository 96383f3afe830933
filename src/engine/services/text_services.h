#pragma once
// What the engine needs of the formatted text and labels library.
#include <cstdint>

namespace vel {

struct Sketch;
struct GObj;
struct DrawContext;
struct ShortRect;
struct TextStyle;
struct TextNode;

// How ParseTextTemplate reports to its caller while it builds a tree.
struct TextTemplateContext {
  // Turns a "%" key (without the "%") into a node: 0 with *out set, or with
  // *out null to build the key's own content; 2 out of memory, 3 unknown key.
  int32_t (*substitute)(void* data, const char16_t* key, int32_t length, TextNode** out) = nullptr;
  // Told of every node the template creates, once it is complete, in
  // template order.
  void (*nodeCreated)(void* data, TextNode* node, int32_t type) = nullptr;
  void* data = nullptr;
};

class TextServices {
 public:
  virtual ~TextServices() = default;
  virtual void InitLabelCounters(Sketch* /*sketch*/) {}
  // NewDefaultCustomColors + SetCustomColors; false on failure.
  virtual bool InstallDefaultCustomColors() { return true; }
  virtual void ReleaseCustomColors() {}
  virtual void LoadGenusNames() {}
  // Font-table index of a face list ("A|B" names alternatives); 0 when unknown.
  virtual int32_t FontTableIndex(const char16_t* /*faces*/) { return 0; }
  // Caret blink of an open in-place edit; nonzero while it keeps the timer busy.
  virtual int32_t BlinkInPlaceCaret(Sketch* /*sketch*/) { return 0; }
  // Shows the label of a new visible point when points are labelled automatically.
  virtual void AutoShowPointLabel(GObj* /*obj*/) {}
  // The screen rectangle of the object's label; false when it shows none.
  virtual bool GetLabelRect(const GObj* /*obj*/, ShortRect* /*out*/) { return false; }
  // Paints a shown label of the object.
  virtual void PaintLabel(DrawContext* /*dc*/, GObj* /*obj*/) {}
  // Rebuilds and repositions the label after the object was recomputed.
  virtual void RefreshLabel(GObj* /*obj*/) {}
  // A new object without a label block of its own gets its label set up.
  virtual void InitLabel(GObj* /*obj*/) {}
  // Hides the label and frees its formatted node (the text buffer is the engine's).
  virtual void ReleaseLabel(GObj* /*obj*/) {}
  // Applies a text style to the object's text (the selection's style commands).
  virtual void ApplyTextStyle(GObj* /*obj*/, const TextStyle& /*style*/) {}
  // The screen rectangle of the open in-place editor; false when none is open.
  virtual bool GetEditorRect(Sketch* /*sketch*/, ShortRect* /*out*/) { return false; }
  // Frees the in-place text editor state of a sketch being destroyed.
  virtual void ReleaseInPlaceEditor(Sketch* /*sketch*/) {}

  // Fields of string templates. Each writes at most capacity - 1 characters
  // and a terminator and returns the number written.
  virtual int32_t GetGenusName(int32_t /*genus*/, int32_t /*form*/, int32_t /*variant*/,
                               char16_t* out, int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }
  virtual int32_t FormatGenusAndLabel(GObj* /*obj*/, int32_t /*flags*/, int32_t /*subIndex*/,
                                      char16_t* out, int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }
  virtual int32_t GetLabelText(GObj* /*obj*/, int32_t /*level*/, char16_t* out, int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }

  // Formatted-text nodes (types: 0 group, 7 text run, 11 symbol, 13 empty,
  // 15 choice). A new node is appended under the parent when one is given;
  // null when memory runs out.
  virtual TextNode* CreateTextNode(int32_t /*type*/, TextNode* /*parent*/, int32_t /*extra*/) {
    return nullptr;
  }
  virtual void FreeTextNode(TextNode* /*node*/) {}
  virtual TextNode* ParentTextNode(TextNode* /*node*/) { return nullptr; }
  virtual void AppendTextNode(TextNode* /*parent*/, TextNode* /*child*/) {}
  // A symbol node in the current text style (112 pi).
  virtual TextNode* NewSymbolNode(int32_t /*code*/) { return nullptr; }
  // Replaces a run's text and marks it for layout.
  virtual void SetRunText(TextNode* /*run*/, const char16_t* /*text*/, int32_t /*length*/) {}
  // Like the template fields above; 0 for a node that is not a run.
  virtual int32_t GetRunText(TextNode* /*run*/, char16_t* out, int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }
  virtual int32_t ChoiceAlternative(TextNode* /*choice*/) { return 0; }
  virtual void SelectChoiceAlternative(TextNode* /*choice*/, int32_t /*alternative*/) {}
  // 0 ok, 1 tolerated, 2 out of memory, 3 syntax error or unknown key.
  virtual int32_t ParseTextTemplate(const TextTemplateContext& /*context*/, TextNode** out,
                                    const char16_t* /*text*/) {
    if (out != nullptr) *out = nullptr;
    return 2;
  }
};

TextServices& TextSvc();
void InstallTextServices(TextServices* services);

}  // namespace vel
