// Texts of functions: the plain name and definition texts, and the parts a
// live reference to a function may show in a caption.
#include <algorithm>
#include <string>

#include "engine/base/genus.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "values/calculation.h"
#include "values/expression_token.h"
#include "values/value_object.h"

namespace vel {
namespace {

// Passed both to GetLabelText here and to BuildNameText in BuildFunctionLabelPart, so plain names
// and name nodes are asked for at the same label level.
constexpr int32_t kLabelLevelName = 3;
constexpr int32_t kNameRoom = 256;

// A catalogue entry of StringList::FunctionWord, or the built-in spelling.
std::u16string List14(int32_t item, const char16_t* builtIn) {
  // The string is built from an explicit length, not up to a terminator. Clamping n to 63 keeps
  // the read inside the buffer even if the service reports a longer catalogue entry; a result of
  // zero or less selects the built-in spelling.
  char16_t buffer[64];
  const int32_t n = CommandSvc().LoadListString(StringList::FunctionWord, item, buffer, 64);
  if (n > 0) return std::u16string(buffer, static_cast<size_t>(std::min(n, 63)));
  return builtIn;
}

int32_t KindOf(const GObj* obj) {
  return AsCalculation(obj)->source.kind;
}

// The kind is both the offset into the catalogue and the index into the built-in names, so the
// kind test has to come first. A plain calculation has no variable and gets an empty string.
std::u16string VariableName(int32_t kind) {
  if (!IsFunctionKind(kind)) return {};
  return List14(32 + kind, kVariableNames[kind]);
}
std::u16string DependentName(int32_t kind) {
  if (!IsFunctionKind(kind)) return {};
  return List14(36 + kind, kDependentNames[kind]);
}

std::u16string LabelOf(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return {};
  char16_t buffer[kNameRoom];
  // The returned length is clamped to 0..255 before use, so neither a negative result nor one
  // larger than the buffer reaches the string constructor.
  const int32_t n =
      TemplateFieldSvc().GetLabelText(&sketch, obj, kLabelLevelName, buffer, kNameRoom);
  return std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, kNameRoom - 1)));
}

// Names that would read as part of the expression are parenthesised.
bool NameNeedsParentheses(const std::u16string& name) {
  return name.find_first_of(u"+-^*/ ") != std::u16string::npos;
}

// Mode 2 gives a closed head such as "f(x)". Other modes stop after "f(", because in a definition
// the text of the tokens that follow the call continues from there.
std::u16string NameText(Sketch& sketch, GObj* f, int32_t mode) {
  std::u16string text = LabelOf(sketch, f) + u"(";
  if (mode == 2 && f != nullptr && ClassOf(f) == ObjectClass::Calculation) {
    text += VariableName(KindOf(f)) + u")";
  }
  return text;
}

// Rebuilds the definition from the source tokens. A function gets a head first, so one named f
// whose only token is the variable x reads "f(x)=x"; any other calculation yields the expression
// alone. The cast is unchecked, so the caller must have tested the class.
std::u16string DefinitionText(Sketch& sketch, GObj* obj) {
  const Calculation* c = AsCalculation(obj);
  const int32_t kind = c->source.kind;
  std::u16string text;
  if (IsFunctionKind(kind)) {
    text = NameText(sketch, obj, 2);
    // An approximate derivative is described by its first parent instead of by tokens, and returns
    // before the plain "=" is added, since the inserted word brings its own: "g(x)= d/dx f(x)".
    if (GenusOf(obj) == Genus::ApproximateDerivative) {
      return text + List14(40, u"= d/dx ") + NameText(sketch, ParentAt(sketch, obj, 0), 2);
    }
    text += u"=";
  }
  // A null token array leaves the loop at once, whatever count says, and the text ends after the
  // head.
  for (int32_t i = 0; i < c->source.count && c->source.tokens != nullptr; ++i) {
    const uint16_t token = c->source.tokens[i];
    switch (TokenClass(token)) {
      case kTokenFunctionCall:
        text += NameText(sketch, ParentAt(sketch, obj, TokenIndex(token)), 1);
        break;
      // The token carries the index of the parent it refers to. A referenced value labelled "a+b"
      // is inserted as "(a+b)", so that a neighbouring operator does not seem to split it.
      case kTokenValueRef: {
        const std::u16string name = LabelOf(sketch, ParentAt(sketch, obj, TokenIndex(token)));
        text += NameNeedsParentheses(name) ? u"(" + name + u")" : name;
        break;
      }
      default:
        // The variable is spelled by the kind of this function, not by the token, so the same
        // token reads differently in a polar function.
        text += token == kTokenVariable ? VariableName(kind) : TokenSpelling(token, kind);
        break;
    }
  }
  return text;
}

// Like the template fields of the text services: at most capacity - 1
// characters and a terminator; without a buffer only the length.
int32_t CopyOut(const std::u16string& text, char16_t* out, int32_t capacity) {
  // The size is capped before the cast so that it fits the signed result. With a buffer the return
  // value is the number copied: "f(x)=x" into capacity 5 writes "f(x)" plus the terminator and
  // returns 4.
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), 0x7fffffff));
  if (out == nullptr) return length;
  // Not even the terminator fits here, so the buffer stays untouched.
  if (capacity <= 0) return 0;
  const int32_t n = std::min(length, capacity - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return n;
}

}  // namespace

bool IsFunctionObject(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Calculation &&
         IsFunctionKind(AsCalculation(obj)->source.kind);
}

int32_t Calculation::FunctionNameText(Sketch& sketch, GObj* f, char16_t* out, int32_t mode,
                                      int32_t capacity) {
  // Without this test a null function would come out as a lone "(", since NameText adds the
  // parenthesis to an empty label.
  if (f == nullptr) return CopyOut({}, out, capacity);
  return CopyOut(NameText(sketch, f, mode), out, capacity);
}

int32_t Calculation::BuildDefinitionText(Sketch& sketch, GObj* obj, char16_t* out,
                                         int32_t capacity) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return CopyOut({}, out, capacity);
  return CopyOut(DefinitionText(sketch, obj), out, capacity);
}

// --- the parts a reference to a function may show ----------------------------

int32_t FunctionLabelLayout(LabelPartEntry* out, int32_t capacity) {
  // The first number of each entry is a kind that FunctionLabelPartKind returns unchanged. The
  // count below is kept by hand and must match this table, as the loop reads that many entries.
  static constexpr LabelPartEntry kEntries[] = {
      {0, 27, 5}, {10, 27, 0}, {14, 27, 7}, {15, 27, 9}, {16, 27, 10}};
  constexpr int32_t count = 5;
  // Copies what fits but still returns the full count: capacity 2 fills two entries and returns 5,
  // and a null out just asks for the number.
  for (int32_t i = 0; i < count && i < capacity && out != nullptr; ++i) out[i] = kEntries[i];
  return count;
}

// Folds several requested kinds into the one that is built: 2 becomes 10, 12 and 13 become 14, and
// unknown kinds become 0. Folding a result again changes nothing.
int32_t FunctionLabelPartKind(int32_t kind) {
  switch (kind) {
    case 1:
    case 15:
    case 16:
      return kind;
    case 2:
    case 10:
      return 10;
    case 12:
    case 13:
    case 14:
      return 14;
    default:
      return 0;
  }
}

// The flags follow the folded kind: 0 gives 1, 0, 0; kind 1 gives 0, 1, 0; the rest give 1, 0, 1.
// Each output pointer may be null.
void FunctionLabelPartFlags(int32_t kind, int32_t* a, int32_t* b, int32_t* c) {
  int32_t fa = 1;
  int32_t fb = 0;
  int32_t fc = 1;
  switch (FunctionLabelPartKind(kind)) {
    case 0:
      fc = 0;
      break;
    case 1:
      fa = 0;
      fb = 1;
      fc = 0;
      break;
    default:
      break;
  }
  if (a != nullptr) *a = fa;
  if (b != nullptr) *b = fb;
  if (c != nullptr) *c = fc;
}

TextNode* BuildFunctionLabelPart(Sketch& sketch, GObj* obj, int32_t kind) {
  if (!IsFunctionObject(obj)) return nullptr;
  Calculation* c = AsCalculation(obj);
  switch (FunctionLabelPartKind(kind)) {
    case 10:
      return TextNodeSvc().BuildNameText(sketch, obj, nullptr, kLabelLevelName, 1);
    case 14: {
      const std::u16string text =
          ValueListString(StringList::ShortText, c->expression.tokens != nullptr ? 62 : 61);
      // The context refers to this local by address and the callback reads it back, so it has to
      // stay alive until ParseTextTemplate returns.
      ValueTextScope scope{&sketch, obj};
      TextTemplateContext context;
      context.data = &scope;
      context.sketch = &sketch;
      context.substitute = [](void* data, const char16_t* key, int32_t length, TextNode** out) {
        const auto* in = static_cast<const ValueTextScope*>(data);
        return TextNodeSvc().SubstituteObjectKey(*in->sketch, in->object, key, length, out);
      };
      TextNode* node = nullptr;
      const int32_t code = TextNodeSvc().ParseTextTemplate(context, &node, text.c_str());
      // Codes 0 and 1 both count as success. After any other code a node may still have been
      // produced, and it is freed here because nobody else holds it.
      if ((code == 0 || code == 1) && node != nullptr) return node;
      if (node != nullptr) TextNodeSvc().FreeTextNode(node);
      return nullptr;
    }
    case 15:
    case 16: {
      const std::u16string name =
          kind == 15 ? VariableName(c->source.kind) : DependentName(c->source.kind);
      TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, nullptr, 0);
      if (run != nullptr) {
        TextNodeSvc().SetRunText(run, name.data(), static_cast<int32_t>(name.size()));
      }
      return run;
    }
    // Kinds 0, 1 and unknown ones end here. The node returned is the one the calculation itself
    // holds, so the caller shares it with the object; it is built on the first request.
    default:
      // The full equation: the label the value template built.
      if (c->labelNode == nullptr) Calculation::BuildValueTemplate(sketch, obj, nullptr);
      return c->labelNode;
  }
}

}  // namespace vel
