#pragma once
// Texts about objects: the "%" keys that fill templates from an object
// (its name, its parents' names, expressions, variables, lists of objects,
// step numbers, units), the caret fields of plain sentences, and the
// builders of expressions, units, names of parameters and functions,
// calculation texts, lists, construction steps, information sentences with
// links to the objects they name, and tips. Portable: nodes come from the
// text model, object facts from the engine and the values library, names
// and labels through the engine's label seams.
#include <cstdint>
#include <string>

#include "engine/base/string_list.h"
#include "engine/base/text_style.h"
#include "text/field_text_kind.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {

struct GObj;
struct Sketch;
struct Expression;
struct TextReferenceLink;
struct TemplateParam;

// Raised while names are built inside names and while descriptions are
// parsed; two-dimensional forms (fractions, radicals, tall brackets) give
// way to one-line forms inside names.
int32_t NameNestingDepth();
class NameNestingScope {
 public:
  NameNestingScope();
  ~NameNestingScope();
  NameNestingScope(const NameNestingScope&) = delete;
  NameNestingScope& operator=(const NameNestingScope&) = delete;
};

// A catalogue entry; the few entries the builders cannot do without have
// their text here when the catalogue lacks them.
std::u16string BuilderString(StringList list, int32_t entry);

// Builds one item of a text list under the parent; false when it fails.
using TextItemBuilder = bool (*)(void* data, int32_t index, TextNode* parent);

// What the substitution callbacks read (the reader's context's data points
// at the record).
struct SubstitutionContext {
  TemplateParseContext parse;
  // The sketch the object keys are read in (the object's).
  Sketch* sketch = nullptr;
  GObj* object = nullptr;
  // Description templates: the step number (0 none) and the object's own
  // name made by "%&" and taken by "%$".
  int32_t step = 0;
  TextNode* pending = nullptr;
  // Unit templates.
  int32_t anglePower = 0;
  int32_t lengthPower = 0;
  // Whose units they are (null: the sketch's defaults as a new one has
  // them).
  const Sketch* unitSketch = nullptr;
  // Information sentences: names get links into this list.
  TextReferenceLink** links = nullptr;
};

// The substitution callbacks (results as the template reader's: 0 done,
// 2 failure, 3 not this callback's key).
int32_t SubstituteObjectKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
                            TemplateParseContext* context);
int32_t SubstituteDescriptionKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
                                 TemplateParseContext* context);
int32_t UnitKeyCallback(TextNode** out, const void* key, int32_t length, TextNode* parent,
                        TemplateParseContext* context);

// Parses a UTF-16 template with the object keys (and the description keys
// when `description`), the object of the sketch as subject. Null on
// failure.
TextNode* ParseObjectTemplate(Sketch& sketch, GObj* obj, const char16_t* text, bool description,
                              int32_t step);

// The name of an object of the sketch (its label generated when it has
// none); with a genus form >= 0 the genus word in that form, a blank and
// its label.
TextNode* BuildObjectName(Sketch& sketch, GObj* obj, TextNode* parent, int32_t form, bool nested);

// Key "%<digits>" etc. on behalf of a caller that owns the parse: the key
// of an object template answered without a parent (the engine's seam).
int32_t BuildObjectKeyNode(Sketch& sketch, GObj* obj, const char16_t* key, int32_t length,
                           TextNode** out);

// Units of a value with the given powers in the sketch's units (a new
// sketch's when null); appended under the parent when one is given; null
// when memory runs out.
TextNode* BuildUnitText(const Sketch* sketch, int32_t anglePower, int32_t lengthPower,
                        TextNode* parent);

// How ExpressionToText names what an expression refers to.
struct ExpressionTextContext {
  // The sketch whose units and preferences the numbers and letters follow
  // (null: a new sketch's).
  const Sketch* sketch = nullptr;
  // The name of the object a value-reference or call token names (the
  // parent index of the token); null on failure.
  TextNode* (*name)(void* data, int32_t parentIndex) = nullptr;
  void* data = nullptr;
  // Whether that object's name stands bare even when it shows an operator
  // (optional).
  bool (*plainName)(void* data, int32_t parentIndex) = nullptr;
  // The variable's name (index 0 of the variable tokens); empty: none.
  std::u16string variable;
};
// The subexpression that ends at token `last` as math text. parentOp is the
// enclosing operator token (0 at the top), side 0 left and 1 right;
// *negative tells whether the text starts with a minus.
TextNode* ExpressionToText(const Expression& expression, int32_t last, TextNode* parent,
                           uint16_t parentOp, int32_t side, bool* negative,
                           const ExpressionTextContext& context);
// The whole expression, normalised, appended to the parent when given.
TextNode* BuildExpressionText(const Expression& expression, TextNode* parent,
                              const ExpressionTextContext& context);

// f(x) from "f" and "x"; the name alone without a prefix; " = " after it
// with `withEquals`; italic as the sketch prefers (a new sketch's when
// null) with `italic`. 1 on success.
int32_t BuildParameterNameText(const Sketch* sketch, const char16_t* prefix, const char16_t* name,
                               bool italic, TextNode* parent, bool withEquals);
// The expression, after "name = " when a name is given.
TextNode* BuildCalculationText(const Expression& expression, const char16_t* prefix,
                               const char16_t* name, TextNode* parent,
                               const ExpressionTextContext& context);

// A row of `count` items separated by "， " (" 和 " before the last with
// `useAnd`), cut after `limit` items with "， …"; null when an item before
// the limit fails.
TextNode* BuildTextList(TextItemBuilder item, void* data, int32_t count, int32_t limit,
                        bool useAnd);
// Which of an object's parents or dependents a list shows; a template's
// "@1" to "@7" key names one by its number.
enum class ObjectListKind : int32_t {
  None = 0,
  Parents = 1,
  ParentPairs = 2,  // parents 0 and 1, 2 and 3, ...
  ImagePairs = 3,   // an iteration's pre-images, each with its image
  PreImages = 4,    // an iteration's pre-images
  MapImages = 5,    // the parents after an iteration's pre-images
  MapGroups = 6,    // an iteration's images, a group per map
  Dependents = 7,
};
// The object's parents or dependents as a list, each item by the builder
// (the item's object comes as the index's object: see ObjectListItem); null
// for an unknown kind.
TextNode* BuildObjectListText(Sketch& sketch, GObj* obj, ObjectListKind kind, TextItemBuilder item,
                              void* data);

// The step sentence of the script view, the definition of a function.
// The objects are read in the sketch they belong to.
int32_t GetDescriptionTemplateId(const Sketch& sketch, GObj* obj, bool forSteps);
TextNode* ParseDescriptionTemplate(Sketch& sketch, GObj* obj, int32_t step, const char16_t* text,
                                   TextNode* parent);
TextNode* BuildStepDescription(Sketch& sketch, GObj* obj, int32_t step, TextNode* parent);
TextNode* BuildFunctionDefinitionText(Sketch& sketch, GObj* obj);

// Caret fields of plain sentences.
struct CaretFieldContext {
  GObj* object = nullptr;
  bool describe = false;
  bool link = false;
  bool hiddenMark = false;
  TextReferenceLink** links = nullptr;
};
// The field text (capacity 0: its length only); at most capacity - 1
// characters and a terminator.
int32_t FormatTemplateField(Sketch& sketch, GObj* obj, char16_t letter, int32_t form,
                            const CaretFieldContext* context, int32_t capacity, char16_t* out);
std::u16string TemplateFieldText(Sketch& sketch, GObj* obj, char16_t letter, int32_t form);
// A list entry expanded with the object's caret fields.
std::u16string BuildTemplateText(Sketch& sketch, StringList list, int32_t entry, GObj* obj);

// The relation sentence of the information tool with links to the objects
// it names; null on failure (the links it made are gone again).
TextNode* BuildObjectInfoText(Sketch& sketch, GObj* obj, TextReferenceLink** links, bool describe,
                              bool hiddenMark);
// A sentence of any list (caret fields as above) with the same links;
// null when the entry is empty or on failure.
TextNode* BuildLinkedSentenceText(Sketch& sketch, StringList list, int32_t entry, GObj* obj,
                                  TextReferenceLink** links, bool describe, bool hiddenMark);
// The tip about the object's dependents, after the information sentence
// when `withInfo`.
TextNode* BuildObjectTipText(Sketch& sketch, GObj* obj, TextReferenceLink** links, bool withInfo);
TextNode* BuildPairTipText(Sketch& sketch, GObj* first, GObj* second, TextReferenceLink** links);

// Small operations.
TextNode* NewTextFromTemplateString(int32_t entry, StringList list);
TextNode* NewTextRunFromString(int32_t entry, StringList list);
bool ItalicLabelsPreferred(const Sketch* sketch);
TextNode* ItalicizeIfPreferred(const Sketch* sketch, TextNode* node);

// The style the text format bar stands at (zero attributes: not set); the
// bar installs its reader, until then nothing is set.
using CurrentTextStyleFn = TextStyle (*)();
struct CurrentTextStyleSource {
  CurrentTextStyleFn style = nullptr;
};
// Wraps the node in a style node with the format bar's attributes when any
// is set (its font is the one of the sketch's value texts' default style);
// the node itself otherwise, null when memory runs out (the node is then
// freed).
TextNode* ApplyCurrentTextStyle(const Sketch& sketch, TextNode* node);
// A UTF-16 template parsed with the object keys of `obj` (may be null) in
// the sketch, styled as above and appended under the parent when given.
TextNode* ParseTemplateWithCurrentStyle(Sketch& sketch, const char16_t* text, GObj* obj,
                                        TextNode* parent);

// A symbol code as 8-bit export text: its long name from StringList::SymbolLongName when
// asked, its text from StringList::SymbolText, else its character, in the code page of
// charset 9. The number of bytes written (at most capacity - 1, then NUL).
int32_t SymbolCodeToText(int32_t code, char* out, int32_t capacity, bool longNames);

// Makes the record a wide-text field holding its own heap copy of the
// text; false when memory runs out (the field is then empty). The copy is
// released by FreeOwnedText.
bool AssignOwnedText(const char16_t* text, TemplateParam* param);
void FreeOwnedText(TemplateParam* param);

// What the descriptions read of classes installed later (translations,
// iterations, objects with bounds): each reader answers false until its
// class installs it.
struct DescriptionAccess {
  // A translation's kind (0 polar, 1 rectangular, 2 marked vector ...) and
  // whether it is given in polar form.
  bool (*translation)(const GObj* obj, int32_t* kind, bool* polar) = nullptr;
  // An iteration rule's depth, pre-image count and number of maps.
  bool (*iteration)(const GObj* rule, int32_t* depth, int32_t* preimages, int32_t* maps) = nullptr;
  // The lower and upper bound of an object that has them (in radians and
  // pixels), and whether they are angles or lengths.
  bool (*bounds)(const GObj* obj, double* lower, double* upper, bool* angle,
                 bool* length) = nullptr;
  // Whether the mark group of a slot is complete; without a reader the
  // slot's own state tells (3 complete).
  bool (*markGroupComplete)(int32_t slot) = nullptr;
};
const DescriptionAccess& DescriptionReaders();

// Names of marked objects in the transformation dialogs: the object of a
// slot of the sketch when its group is complete (with the genus word for
// the angle marker of slot 13); null otherwise, and without a sketch.
TextNode* BuildMarkedObjectName(Sketch* sketch, int32_t slot);
// StringList::DialogText entry `entry` with keys "1", "2", "3" naming the objects of slots
// a, b and d (d < 0: none; key "2" with slot b empty is StringList::DialogText entry 51 in
// italics as preferred); null unless every group named is complete.
TextNode* BuildMarkedObjectsText(Sketch* sketch, int32_t a, int32_t b, int32_t entry, int32_t d);
// The marked-object fields of the transformation dialogs (MarkedVectorHead
// to AboutCentre). Null for other kinds (the dialog's own texts) and when
// nothing is marked.
TextNode* BuildMarkedFieldText(Sketch* sketch, FieldTextKind fieldKind);

// An object's label as dialog fields show it (italic as its sketch
// prefers): a function with its variable, f(t).
TextNode* MakeObjectLabelText(Sketch* sketch, GObj* obj);
// What a dialog's formatted-text field is made from.
struct DialogFieldTextData {
  Sketch* sketch = nullptr;        // the dialog's: its object's and its preferences
  const TextNode* text = nullptr;  // OwnText: the dialog's own text (copied)
  GObj* object = nullptr;          // ObjectLine, names and labels: the dialog's object
  std::u16string label;            // LabelExample: the start label typed
};
// The text of a dialog's formatted-text field by kind (the marked objects
// as BuildMarkedFieldText; the object's line is its own for a function
// plot). Null when there is nothing to show.
TextNode* BuildDialogFieldText(const DialogFieldTextData& data, FieldTextKind fieldKind);

}  // namespace vel
