#pragma once
// What the value classes (and a few others) ask of the formatted-text
// library to build their texts: nodes, runs, symbols, choices, templates,
// unit and name texts, layout and plain text.
#include <cstdint>

#include "engine/base/text_node_kind.h"

namespace vel {

struct GObj;
struct Sketch;
struct TextStyle;
struct TextNode;

// How ParseTextTemplate reports to its caller while it builds a tree.
struct TextTemplateContext {
  // Turns a "%" key (without the "%") into a node: 0 with *out set, or with
  // *out null to build the key's own content; 2 out of memory, 3 unknown key.
  int32_t (*substitute)(void* data, const char16_t* key, int32_t length, TextNode** out) = nullptr;
  // Told of every node the template creates, once it is complete, in
  // template order.
  void (*nodeCreated)(void* data, TextNode* node, TextNodeKind type) = nullptr;
  void* data = nullptr;
  // The sketch whose naming preference sets the italics of "I<...>" keys
  // (without one, the documents' default preference).
  const Sketch* sketch = nullptr;
};

// BuildNameText flags: built inside a value's own name; the genus name in
// front in form f (bits 4-7 hold f + 1; 0 puts none, as in older callers).
inline constexpr int32_t kNameNested = 0x1;
constexpr int32_t NameWithGenus(int32_t form) {
  return (form + 1) << 4;
}

class TextNodeServices {
 public:
  virtual ~TextNodeServices() = default;
  // Formatted-text nodes (rows, runs, symbols, empty nodes, choices and
  // the custom box of an editable value). A new node is appended under the parent when one is
  // given; null when memory runs out.
  virtual TextNode* CreateTextNode(TextNodeKind /*type*/, TextNode* /*parent*/, int32_t /*extra*/) {
    return nullptr;
  }
  virtual void FreeTextNode(TextNode* /*node*/) {}
  virtual TextNode* ParentTextNode(TextNode* /*node*/) { return nullptr; }
  virtual void AppendTextNode(TextNode* /*parent*/, TextNode* /*child*/) {}
  // A symbol node in the current text style (112 pi).
  virtual TextNode* NewSymbolNode(int32_t /*code*/) { return nullptr; }
  // Replaces a run's text and marks it for layout.
  virtual void SetRunText(TextNode* /*run*/, const char16_t* /*text*/, int32_t /*length*/) {}
  // Writes at most capacity - 1 characters and a terminator and returns the
  // number written; 0 for a node that is not a run.
  virtual int32_t GetRunText(TextNode* /*run*/, char16_t* out, int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }
  virtual int32_t ChoiceAlternative(TextNode* /*choice*/) { return 0; }
  virtual void SelectChoiceAlternative(TextNode* /*choice*/, int32_t /*alternative*/) {}
  // Adds a tree as the choice node's last alternative (the choice owns it
  // then); false when it cannot, and the tree stays the caller's.
  virtual bool AddChoiceAlternative(TextNode* /*choice*/, TextNode* /*tree*/) { return false; }
  // 0 ok, 1 tolerated, 2 out of memory, 3 syntax error or unknown key.
  virtual int32_t ParseTextTemplate(const TextTemplateContext& /*context*/, TextNode** out,
                                    const char16_t* /*text*/) {
    if (out != nullptr) *out = nullptr;
    return 2;
  }
  // Value labels. Object references of value templates ("%1", "%2x12",
  // "%2xN0" ...) resolved against the context object's parents in its
  // sketch; codes as the substitute callback's.
  virtual int32_t SubstituteObjectKey(Sketch& /*sketch*/, GObj* /*context*/,
                                      const char16_t* /*key*/, int32_t /*length*/, TextNode** out) {
    if (out != nullptr) *out = nullptr;
    return 3;
  }
  // The unit text of a value in the sketch's units; an empty group when
  // both powers are 0. Appended under the parent when one is given.
  virtual TextNode* BuildUnitText(Sketch& /*sketch*/, int32_t /*anglePower*/,
                                  int32_t /*lengthPower*/, TextNode* /*parent*/) {
    return nullptr;
  }
  // The object's name as a node (its label generated when it has none, in
  // its sketch), decorated by the object's kind; flags below.
  virtual TextNode* BuildNameText(Sketch& /*sketch*/, GObj* /*obj*/, TextNode* /*parent*/,
                                  int32_t /*level*/, int32_t /*flags*/) {
    return nullptr;
  }
  virtual TextNode* CloneTextNode(TextNode* /*node*/) { return nullptr; }
  // Wraps a node in an italic style node when the sketch's preferences (a
  // new sketch's without one) ask for italic symbols; answers the node to
  // use.
  virtual TextNode* ItalicizeIfPreferred(const Sketch* /*sketch*/, TextNode* node) { return node; }
  // Gives a freshly built label tree the object's style.
  virtual void NormalizeTextNode(TextNode* /*node*/, const TextStyle& /*style*/) {}
  virtual void MarkTextNodeDirty(TextNode* /*node*/) {}
  // Shown state of an optional node ("<?1...>"); hidden nodes take no room.
  virtual bool TextNodeShown(TextNode* /*node*/) { return true; }
  virtual void ShowTextNode(TextNode* /*node*/, bool /*shown*/) {}
  // Lays a tree out; false when it cannot. Width and height in pixels.
  virtual bool LayoutTextNode(TextNode* /*node*/, const TextStyle& /*style*/, int32_t* width,
                              int32_t* height) {
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    return false;
  }
  // Lays a tree out like LayoutTextNode and gives its width and its extent
  // above and below the baseline, pixels; false when it cannot.
  virtual bool MeasureTextNode(TextNode* /*node*/, const TextStyle& /*style*/, int32_t* width,
                               int32_t* ascent, int32_t* descent) {
    if (width != nullptr) *width = 0;
    if (ascent != nullptr) *ascent = 0;
    if (descent != nullptr) *descent = 0;
    return false;
  }
  // The style the tree carries at its start; false when none can be read.
  virtual bool TextStyleAtStart(TextNode* /*node*/, TextStyle* /*out*/) { return false; }
  // Horizontal (0) or vertical (1) margin around a value label, pixels.
  virtual int32_t TextMargin(int32_t /*vertical*/) { return 0; }
  // The tree as plain text, like GetRunText.
  virtual int32_t WritePlainText(TextNode* /*node*/, char16_t* out, int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }
};

TextNodeServices& TextNodeSvc();

}  // namespace vel
