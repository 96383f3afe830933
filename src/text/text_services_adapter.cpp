// The engine's text services answered by the text library: custom colours
// and the font table at start-up, text styles applied to objects, and text
// nodes (building, runs, symbols, choices, template reading, cloning,
// normalising, marks, shown flags, layout, the style at a text's start,
// plain text and the value text margins), the object keys of value
// templates, unit texts and italic names. Labels, names and the in-place
// editor keep the services' defaults until their libraries arrive.
#include <algorithm>
#include <string>

#include "engine/paint/draw_context.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_hooks.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "text/font_table.h"
#include "text/font_table_qt.h"
#include "text/label_multiple.h"
#include "text/label_placement.h"
#include "text/labels.h"
#include "text/picture_text_node.h"
#include "text/text_builders.h"
#include "text/text_colors.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text/text_object_style.h"
#include "text/text_style_ops.h"
#include "text/text_template.h"
#include "text/utf8.h"
#include "values/value_object.h"

namespace vel {
namespace {

// Margins around a value object's label box, pixels.
constexpr int32_t kTextMarginX = 4;
constexpr int32_t kTextMarginY = 2;

int32_t CopyOut(const std::u16string& text, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const int32_t n = std::min(static_cast<int32_t>(text.size()), capacity - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return n;
}

// What a template read through the engine's seam carries to the reader's
// callbacks.
struct SeamParse {
  const TextTemplateContext* context;
};

int32_t SeamSubstitute(TextNode** out, const void* key, int32_t length, TextNode* parent,
                       TemplateParseContext* context) {
  *out = nullptr;
  const auto* seam = static_cast<const SeamParse*>(context->data);
  if (seam->context->substitute == nullptr) return kTemplateTolerated;
  const auto* k = static_cast<const char16_t*>(key);
  TextNode* node = nullptr;
  const int32_t r = seam->context->substitute(seam->context->data, k, length, &node);
  if (r >= kTemplateNoMemory) {
    if (node != nullptr && node->parent == nullptr) FreeTextNode(node);
    return r;
  }
  if (node != nullptr) {
    *out = node;
    if (parent != nullptr && node->parent != parent) {
      DetachTextNode(node);
      AppendTextNode(node, parent);
    }
    return r;
  }
  // No node: the key's own content is the template after its first
  // character ("P<...>", "E<...>", "R<...>").
  if (length >= 2 && k[1] == u'<') {
    const int32_t nested = ParseTextTemplate(context, out, k + 1, length - 1);
    if (nested >= kTemplateNoMemory) {
      FreeTextNode(*out);
      *out = nullptr;
      return nested;
    }
    // "I<...>": the content in italics when names are set so.
    if (*out != nullptr && k[0] == u'I') {
      TextNode* italic = vel::ItalicizeIfPreferred(seam->context->sketch, *out);
      if (italic == nullptr) {
        *out = nullptr;
        return kTemplateNoMemory;
      }
      *out = italic;
    }
    if (*out != nullptr && parent != nullptr) AppendTextNode(*out, parent);
    return std::max(r, nested);
  }
  return r;
}

void SeamNodeCreated(TextNode* node, TemplateParseContext* context) {
  const auto* seam = static_cast<const SeamParse*>(context->data);
  if (seam->context->nodeCreated != nullptr) {
    seam->context->nodeCreated(seam->context->data, node, node->type);
  }
}

// The first node with caret positions, or the first leaf.
TextNode* FirstLeaf(TextNode* node, TextStyle* style) {
  TextNode* n = node;
  while (n != nullptr && n->firstChild != nullptr && n->type != TextNodeKind::Choice &&
         n->type != TextNodeKind::Custom) {
    TextNode* child = n->firstChild;
    for (TextNode* c = n->firstChild; c != nullptr; c = c->next) {
      if (c->caretLength > 0) {
        child = c;
        break;
      }
    }
    *style = ChildTextStyle(n, child, *style);
    n = child;
  }
  return n;
}

class TextStartup : public TextStartupServices {
 public:
  bool InstallDefaultCustomColors() override {
    uint32_t* record = NewDefaultCustomColors();
    if (record == nullptr) return false;
    SetCustomColors(record);
    return true;
  }
  void ReleaseCustomColors() override { SetCustomColors(nullptr); }
  void LoadGenusNames() override { vel::LoadGenusNames(); }
  int32_t FontTableIndex(const char16_t* faces) override {
    if (faces == nullptr) return 0;
    EnsureFontTable();
    return FindFontFaceList(faces);
  }
};

void MeasureLabel(const Sketch* sketch, GObj* obj) {
  TextNode* node = EnsureLabelNode(sketch, obj);
  if (node == nullptr) return;
  TextDrawState state;
  state.style = obj->textStyle;
  MarkTextDirty(node);
  LayoutText(&state, node);
  obj->labelWidth = static_cast<int16_t>(std::clamp(node->width + node->overhang, 0, 30000));
  obj->labelHeight = static_cast<int16_t>(std::clamp(node->ascent + node->descent, 0, 30000));
}

// Labels: their text, counters, placement, painting and the style
// commands of the selection.
class TextLabels : public LabelServices {
 public:
  void InitLabelCounters(Sketch* sketch) override {
    if (sketch != nullptr) ResetLabelCounters(&sketch->labelCounters);
  }
  void AutoShowPointLabel(Sketch* sketch, GObj* obj) override {
    vel::AutoShowPointLabel(sketch, obj);
  }
  bool GetLabelRect(const Sketch* sketch, const GObj* obj, ShortRect* out) override {
    return out != nullptr && vel::GetLabelRect(sketch, const_cast<GObj*>(obj), out);
  }
  void PaintLabel(DrawContext* dc, GObj* obj) override {
    ShortRect rect;
    if (dc == nullptr || !vel::GetLabelRect(dc->sketch, obj, &rect)) return;
    TextNode* node = EnsureLabelNode(dc->sketch, obj);
    RenderContext* context = AsRenderContext(dc);
    if (node == nullptr || context == nullptr) return;
    // On paper the label moves with the output origin and scale, and its
    // text is measured again in the output's fonts, then for the screen.
    const OutputState& output = CurrentOutputState();
    const bool scaled = output.active != 0;
    int32_t left = rect.left;
    int32_t top = rect.top;
    if (scaled) {
      left = ClampRound16((left + output.offsetX) * output.scale);
      top = ClampRound16((top + output.offsetY) * output.scale);
      MarkTextSubtreeDirty(node);
    }
    TextDrawState state;
    state.context = context;
    state.style = obj->textStyle;
    LayoutText(&state, node);
    state.x = static_cast<int16_t>(left);
    state.baseline = static_cast<int16_t>(std::clamp(top + node->ascent, -30000, 30000));
    state.opacity = obj->opacity;
    DrawText(node, &state, nullptr);
    if (scaled) MarkTextSubtreeDirty(node);
  }
  void RefreshLabel(Sketch* sketch, GObj* obj) override { UpdateLabelPosition(sketch, obj); }
  void InitLabel(Sketch* sketch, GObj* obj) override { vel::InitLabel(sketch, obj); }
  void ReleaseLabel(GObj* obj) override {
    if (obj == nullptr) return;
    if (obj->label.node != nullptr) vel::FreeTextNode(obj->label.node);
    obj->label.node = nullptr;
    obj->label.shown = 0;
  }
  void ApplyTextStyle(Sketch& sketch, GObj* obj, const TextStyle& style) override {
    ApplyTextStyleStepped(sketch, obj, style, 0);
  }
  void ApplyTextStyleStepped(Sketch& sketch, GObj* obj, const TextStyle& style,
                             int32_t sizeStep) override {
    SetObjectTextStyle(sketch, sizeStep, obj, style);
    if (obj != nullptr) obj->labelWidth = -1;
  }
  void SetLabelByUser(Sketch* sketch, GObj* obj, const char16_t* text, int32_t length) override {
    if (obj == nullptr) return;
    vel::SetLabelByUser(sketch, obj,
                        std::u16string(text != nullptr ? text : u"",
                                       text != nullptr ? static_cast<size_t>(length) : 0),
                        true);
  }
  void PropagateNameChange(Sketch* sketch, GObj* obj) override {
    vel::PropagateNameChange(sketch, obj);
  }
  void ShowLabel(Sketch* sketch, GObj* obj, bool show, const int32_t* point,
                 bool invalidate) override {
    vel::ShowLabel(sketch, obj, show, point, invalidate);
  }
  bool IsLabelShown(const Sketch* sketch, const GObj* obj) override {
    return vel::IsLabelShown(sketch, obj);
  }
  void ShowParentLabels(Sketch* sketch, GObj* obj) override { vel::ShowParentLabels(sketch, obj); }
  void RefreshDerivedLabels(Sketch* sketch, GObj* obj) override {
    vel::RefreshDerivedLabels(sketch, obj);
  }
  void LabelMultipleDialogApply(Sketch* sketch) override { vel::LabelMultipleDialogApply(sketch); }
};

class TextTemplateFields : public TemplateFieldServices {
 public:
  int32_t GetGenusName(int32_t genus, int32_t form, int32_t variant, char16_t* out,
                       int32_t capacity) override {
    return CopyOut(vel::GetGenusName(genus, variant != 0, form), out, capacity);
  }
  int32_t FormatGenusAndLabel(Sketch* sketch, GObj* obj, int32_t flags, int32_t /*subIndex*/,
                              char16_t* out, int32_t capacity) override {
    if (out == nullptr || capacity <= 0) return 0;
    const int32_t n =
        vel::FormatGenusAndLabel(sketch, out, capacity, obj, flags, kLabelDerived, false);
    return std::min(n, capacity - 1);
  }
  int32_t GetLabelText(Sketch* sketch, GObj* obj, int32_t level, char16_t* out,
                       int32_t capacity) override {
    return CopyOut(vel::GetLabelText(sketch, obj, level), out, capacity);
  }
};

// Keys of a name's template: the empty key is a copy of the label; other
// keys name parts of the object for the text builders.
struct NameParse {
  Sketch* sketch = nullptr;
  GObj* obj = nullptr;
};

int32_t NameSubstitute(TextNode** out, const void* key, int32_t length, TextNode* parent,
                       TemplateParseContext* context) {
  *out = nullptr;
  const auto* name = static_cast<const NameParse*>(context->data);
  GObj* obj = name->obj;
  TextNode* node = nullptr;
  int32_t r = kTemplateOk;
  if (length == 0) {
    TextNode* label = EnsureLabelNode(name->sketch, obj);
    node = label != nullptr ? vel::CloneTextNode(label) : nullptr;
  } else {
    r = TextNodeSvc().SubstituteObjectKey(*name->sketch, obj, static_cast<const char16_t*>(key),
                                          length, &node);
    if (r >= kTemplateNoMemory) {
      if (node != nullptr && node->parent == nullptr) vel::FreeTextNode(node);
      return r;
    }
  }
  if (node != nullptr && parent != nullptr && node->parent != parent) {
    DetachTextNode(node);
    vel::AppendTextNode(node, parent);
  }
  *out = node;
  return r;
}

class TextLibraryServices : public TextNodeServices {
 public:
  TextNode* CreateTextNode(TextNodeKind type, TextNode* parent, int32_t extra) override {
    // Value objects ask for the framed box of an editable value.
    if (type == TextNodeKind::Custom) return NewCustomTextNode(parent);
    return vel::CreateTextNode(type, parent, extra);
  }
  void FreeTextNode(TextNode* node) override { vel::FreeTextNode(node); }
  TextNode* ParentTextNode(TextNode* node) override {
    return node != nullptr ? node->parent : nullptr;
  }
  void AppendTextNode(TextNode* parent, TextNode* child) override {
    if (parent == nullptr || child == nullptr) return;
    DetachTextNode(child);
    vel::AppendTextNode(child, parent);
  }
  TextNode* NewSymbolNode(int32_t code) override { return vel::NewSymbolNode(nullptr, code); }
  void SetRunText(TextNode* run, const char16_t* text, int32_t length) override {
    vel::SetRunText(run, text, length);
  }
  int32_t GetRunText(TextNode* run, char16_t* out, int32_t capacity) override {
    int32_t n = 0;
    const char16_t* s = vel::GetRunText(run, &n);
    return CopyOut(s != nullptr ? std::u16string(s, static_cast<size_t>(n)) : std::u16string(), out,
                   capacity);
  }
  int32_t ChoiceAlternative(TextNode* choice) override {
    int32_t index = 0;
    ChoiceChosen(choice, &index);
    return index;
  }
  void SelectChoiceAlternative(TextNode* choice, int32_t alternative) override {
    SetChoiceChosen(choice, alternative);
  }
  bool AddChoiceAlternative(TextNode* choice, TextNode* tree) override {
    if (choice == nullptr || choice->type != TextNodeKind::Choice || tree == nullptr) return false;
    DetachTextNode(tree);
    if (vel::AddChoiceAlternative(choice, tree) == 0) return false;
    MarkTextDirty(choice);
    return true;
  }
  int32_t ParseTextTemplate(const TextTemplateContext& context, TextNode** out,
                            const char16_t* text) override {
    if (out == nullptr) return kTemplateSyntax;
    SeamParse seam{&context};
    TemplateParseContext parse;
    parse.substitute = SeamSubstitute;
    parse.nodeCreated = SeamNodeCreated;
    parse.data = &seam;
    int32_t n = 0;
    while (text != nullptr && text[n] != 0) ++n;
    const int32_t r = vel::ParseTextTemplate(&parse, out, text, n);
    if (r >= kTemplateNoMemory && *out != nullptr) {
      vel::FreeTextNode(*out);
      *out = nullptr;
    }
    return r;
  }
  // "R<...>" and "I<...>" are read by the caller's own parse (its keys
  // apply inside them); every other key is an object key.
  int32_t SubstituteObjectKey(Sketch& sketch, GObj* context, const char16_t* key, int32_t length,
                              TextNode** out) override {
    if (out == nullptr) return kTemplateSyntax;
    *out = nullptr;
    if (key != nullptr && length >= 4 && (key[0] == u'R' || key[0] == u'I') && key[1] == u'<') {
      return kTemplateOk;
    }
    return BuildObjectKeyNode(sketch, context, key, length, out);
  }
  TextNode* BuildUnitText(Sketch& sketch, int32_t anglePower, int32_t lengthPower,
                          TextNode* parent) override {
    return vel::BuildUnitText(&sketch, anglePower, lengthPower, parent);
  }
  TextNode* ItalicizeIfPreferred(const Sketch* sketch, TextNode* node) override {
    return vel::ItalicizeIfPreferred(sketch, node);
  }
  TextNode* CloneTextNode(TextNode* node) override { return vel::CloneTextNode(node); }
  // The object's name: its label raised to a derived name at least, in
  // the decoration of its kind, with the genus name when asked.
  TextNode* BuildNameText(Sketch& sketch, GObj* obj, TextNode* parent, int32_t /*level*/,
                          int32_t flags) override {
    if (obj == nullptr) return nullptr;
    // A value object is named as its text names it (m∠ABC, not m₁); the
    // text of its name may ask for its label, which the path below gives.
    static const GObj* building = nullptr;
    if (IsValueObject(obj) && building != obj &&
        ((flags & 1) == 0 || RowOf(*obj) != ConstraintRow::MeasureRatio)) {
      const GObj* outer = building;
      building = obj;
      TextNode* name = ValueObject::NameNode(sketch, obj, parent);
      building = outer;
      if (name != nullptr) return name;
    }
    const int32_t form = ((flags >> 4) & 0xF) - 1;
    const std::u16string text = NameTextTemplate(sketch, obj, form);
    TemplateParseContext parse;
    NameParse nameParse{&sketch, obj};
    parse.substitute = NameSubstitute;
    parse.data = &nameParse;
    TextNode* node = nullptr;
    const int32_t r =
        vel::ParseTextTemplate(&parse, &node, text.data(), static_cast<int32_t>(text.size()));
    if (r >= kTemplateNoMemory) {
      if (node != nullptr) vel::FreeTextNode(node);
      return nullptr;
    }
    if (node == nullptr) return nullptr;
    node = NormalizeText(node, nullptr);
    if (node != nullptr && parent != nullptr) {
      DetachTextNode(node);
      vel::AppendTextNode(node, parent);
    }
    return node;
  }
  // The root stays where its owner keeps it; its children are normalised
  // under the object's style.
  void NormalizeTextNode(TextNode* node, const TextStyle& style) override {
    NormalizeTextInPlace(node, &style);
  }
  void MarkTextNodeDirty(TextNode* node) override { MarkTextDirty(node); }
  // Optional nodes are choices: shown while an alternative is chosen.
  bool TextNodeShown(TextNode* node) override {
    if (node == nullptr || node->type != TextNodeKind::Choice) return true;
    return ChoiceChosen(node, nullptr) != nullptr;
  }
  void ShowTextNode(TextNode* node, bool shown) override {
    if (node == nullptr || node->type != TextNodeKind::Choice) return;
    int32_t index = 0;
    ChoiceChosen(node, &index);
    if (shown && index == 0 && ChoiceCount(node) > 0) SetChoiceChosen(node, 1);
    if (!shown) SetChoiceChosen(node, 0);
  }
  bool LayoutTextNode(TextNode* node, const TextStyle& style, int32_t* width,
                      int32_t* height) override {
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    if (node == nullptr) return false;
    TextDrawState state;
    state.style = style;
    LayoutText(&state, node);
    if (width != nullptr) *width = node->width + node->overhang;
    if (height != nullptr) *height = node->ascent + node->descent;
    return true;
  }
  bool MeasureTextNode(TextNode* node, const TextStyle& style, int32_t* width, int32_t* ascent,
                       int32_t* descent) override {
    if (width != nullptr) *width = 0;
    if (ascent != nullptr) *ascent = 0;
    if (descent != nullptr) *descent = 0;
    if (node == nullptr) return false;
    TextDrawState state;
    state.style = style;
    LayoutText(&state, node);
    if (width != nullptr) *width = node->width + node->overhang;
    if (ascent != nullptr) *ascent = node->ascent;
    if (descent != nullptr) *descent = node->descent;
    return true;
  }
  // The styles the text's own wrappers set at its start; false when it
  // carries none (the owner's style then stands).
  bool TextStyleAtStart(TextNode* node, TextStyle* out) override {
    if (node == nullptr || out == nullptr) return false;
    CountCaretsDeep(node);
    TextStyle style;
    FirstLeaf(node, &style);
    if (TextStyleIsEmpty(style)) return false;
    *out = style;
    return true;
  }
  int32_t TextMargin(int32_t vertical) override {
    return vertical != 0 ? kTextMarginY : kTextMarginX;
  }
  int32_t WritePlainText(TextNode* node, char16_t* out, int32_t capacity) override {
    if (node == nullptr) return CopyOut(std::u16string(), out, capacity);
    return CopyOut(Utf8ToUtf16(WritePlainTextUtf8(node)), out, capacity);
  }
};

}  // namespace

void InstallTextLibrary(Modules& modules) {
  static TextLibraryServices nodes;
  static TextStartup startup;
  static TextLabels labels;
  static TextTemplateFields fields;
  InstallTextDrawing(modules);
  modules.Hooks<LabelMeasurerHook>().Install({MeasureLabel});
  modules.Service<TemplateFieldServices>().Install(&fields);
  modules.Service<TextNodeServices>().Install(&nodes);
  modules.Service<TextStartupServices>().Install(&startup);
  modules.Service<LabelServices>().Install(&labels);
  // Texts that refer to a picture show it inline through this node.
  modules.Hooks<InlinePictureMakerHook>().Install({&MakeInlinePicture});
  // History steps that bring an object back, and merged points whose
  // survivor takes over an automatic label, regenerate labels through here.
  HookSlot<UndoHooks>& undo = modules.Hooks<UndoHooks>();
  undo.Set(
      &UndoHooks::generateLabel, +[](Sketch& sketch, GObj* obj, int32_t level) {
        GenerateLabel(&sketch, obj, level, nullptr, true, false);
      });
  undo.Set(
      &UndoHooks::freeLabelNode, +[](Sketch&, GObj* obj) {
        if (obj->label.node != nullptr) FreeTextNode(obj->label.node);
        obj->label.node = nullptr;
      });
}

}  // namespace vel
