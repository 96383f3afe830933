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
struct TransferContext;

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
  // Value labels. Object references of value templates ("%1", "%2x12",
  // "%2xN0" ...) resolved against the context object's parents; codes as
  // the substitute callback's.
  virtual int32_t SubstituteObjectKey(GObj* /*context*/, const char16_t* /*key*/,
                                      int32_t /*length*/, TextNode** out) {
    if (out != nullptr) *out = nullptr;
    return 3;
  }
  // The unit text of a value in the sketch's units; an empty group when
  // both powers are 0. Appended under the parent when one is given.
  virtual TextNode* BuildUnitText(int32_t /*anglePower*/, int32_t /*lengthPower*/,
                                  TextNode* /*parent*/) {
    return nullptr;
  }
  // The object's name as a node (its label generated when it has none).
  virtual TextNode* BuildNameText(GObj* /*obj*/, TextNode* /*parent*/, int32_t /*level*/,
                                  int32_t /*flags*/) {
    return nullptr;
  }
  virtual TextNode* CloneTextNode(TextNode* /*node*/) { return nullptr; }
  // Wraps a node in an italic style node when the preferences ask for
  // italic symbols; answers the node to use.
  virtual TextNode* ItalicizeIfPreferred(TextNode* node) { return node; }
  // Gives a freshly built label tree the object's style.
  virtual void NormalizeTextNode(TextNode* /*node*/, const TextStyle& /*style*/) {}
  virtual void MarkTextNodeDirty(TextNode* /*node*/) {}
  // Shown state of an optional node ("<?1...>"); hidden nodes take no room.
  virtual bool TextNodeShown(TextNode* /*node*/) { return true; }
  virtual void ShowTextNode(TextNode* /*node*/, bool /*shown*/) {}
  // Sets a label typed by the user (GObj::SetLabelByUser).
  virtual void SetLabelByUser(GObj* /*obj*/, const char16_t* /*text*/, int32_t /*length*/) {}
  // Lays a tree out; false when it cannot. Width and height in pixels.
  virtual bool LayoutTextNode(TextNode* /*node*/, const TextStyle& /*style*/, int32_t* width,
                              int32_t* height) {
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    return false;
  }
  // The style the tree carries at its start; false when none can be read.
  virtual bool TextStyleAtStart(TextNode* /*node*/, TextStyle* /*out*/) { return false; }
  // Horizontal (0) or vertical (1) margin around a value label, pixels.
  virtual int32_t TextMargin(int32_t /*vertical*/) { return 0; }
  // The tree as plain text, like the template fields above.
  virtual int32_t WritePlainText(TextNode* /*node*/, char16_t* out, int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }
  // Opens the in-place editor on a parameter's value (BeginInPlaceTextEdit)
  // and lets it track the pointer from the press; false when it cannot.
  virtual bool BeginValueEdit(GObj* /*obj*/, int32_t /*x*/, int32_t /*y*/, int32_t /*modifier*/) {
    return false;
  }
  // Hands a pointer event (types as the view's pointer actions) to the
  // editor's mouse tracking; its answer, 0 when no editor tracks.
  virtual int32_t EditorPointerEvent(Sketch* /*sketch*/, int32_t /*x*/, int32_t /*y*/,
                                     int32_t /*modifiers*/, int32_t /*event*/) {
    return 0;
  }
  // An open in-place editor on the object follows its rebuilt label.
  virtual void RefreshEditorOf(GObj* /*obj*/) {}
  // Regenerates the derived labels of dependents after a name change.
  virtual void PropagateNameChange(GObj* /*obj*/) {}
  // The caption text record (tag 2300) of a text-like object's class data,
  // between the context's endpoints: *node is written from (object side)
  // or read into (creation side); *bytes gets the record's external size,
  // also for size queries. Codes of 20 and above are errors.
  virtual int32_t TransferTextRecord(TransferContext* /*context*/, TextNode** /*node*/,
                                     int32_t* bytes) {
    if (bytes != nullptr) *bytes = 0;
    return 0;
  }
  // Cuts the text of a text record held in `record` (size bytes) to
  // nameLength characters and then after its last character that is neither
  // a blank nor "="; the characters left, or -1 when the text is not longer
  // than nameLength (left as it is).
  virtual int32_t TrimLegacyTextRecord(uint8_t* /*record*/, int32_t /*size*/,
                                       int32_t /*nameLength*/) {
    return -1;
  }
};

TextServices& TextSvc();
void InstallTextServices(TextServices* services);

}  // namespace vel
