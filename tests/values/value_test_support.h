/*
 * Turns value templates into trees of FakeNode and reads the shown text back for comparison.
 * LabelText answers three service interfaces from one pool of nodes: ParseTextTemplate builds a
 * tree, calling the context's substitute function for each key, and the other methods edit,
 * measure, copy or store such trees. Names come from the `labels` map, which a test fills by
 * object. Nodes stay allocated until LabelText is destroyed, so a freed one can still be
 * recognised. ValueFixture adds the installed value classes and fixed unit defaults, and its Calc
 * and Measure create objects that are already computed.
 */
#pragma once
// A sketch with the real point, straight, circle, measurement and
// calculation classes, and a text library fake that builds node trees from
// value templates so that label texts can be read back as strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "construction_fixture.h"
#include "constructions/class_access.h"
#include "engine/base/object_class.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_hooks.h"
#include "expression_test_support.h"
#include "fakes/scoped_service.h"
#include "values/calculation.h"
#include "values/expression_objects.h"
#include "values/install.h"
#include "values/measurement.h"
#include "values/value_object.h"

namespace vel::testing {

// The type numbers used here are 0 for a group, 7 for a run, 11 for a symbol, 13 for an optional
// node and 15 for a choice. The links between nodes own nothing; `nodes` in LabelText does.
struct FakeNode {
  int32_t type = 0;
  FakeNode* parent = nullptr;
  std::vector<FakeNode*> children;
  std::u16string text;
  int32_t code = 0;
  // Counts from 1; the initial 0 shows no alternative until one is selected.
  int32_t alternative = 0;
  bool choice = false;  // its children are alternatives, one shown
  bool hidden = false;
  bool freed = false;
};

inline FakeNode* N(TextNode* node) {
  return reinterpret_cast<FakeNode*>(node);
}
inline TextNode* T(FakeNode* node) {
  return reinterpret_cast<TextNode*>(node);
}

// Builds trees from the template language well enough to read texts back:
// "<%key>" asks the resolver, "<T'text'>" is a run, "<!code>" a symbol,
// every other "<head ...>" a group ("?" heads are optional nodes).
class LabelText : public TextNodeServices, public TemplateFieldServices, public TextRecordServices {
 public:
  LabelText() { Install(); }
  // Not installed: a fixture whose real text library answers instead
  // keeps this one for the helpers that read texts it made.
  explicit LabelText(bool installed) {
    if (installed) Install();
  }
  // The installed services hold this object's address, so a copy could not stand in for it.
  LabelText(const LabelText&) = delete;
  LabelText& operator=(const LabelText&) = delete;

  // Text of the shown runs of a tree; symbol 103 shows as "-".
  static std::u16string Text(const FakeNode* node) {
    // A hidden node hides its whole subtree.
    if (node == nullptr || node->hidden) return u"";
    std::u16string out = node->type == 7 ? node->text : u"";
    if (node->type == 11 && node->code == 103) out += u"-";
    if (node->choice) {
      // With alternative 2 the second child is read, children[1]. Zero or a number past the end
      // shows none of the children, and a negative one becomes a huge size_t and fails the same
      // range test.
      const auto chosen = static_cast<size_t>(node->alternative);
      return chosen >= 1 && chosen <= node->children.size() ? Text(node->children[chosen - 1])
                                                            : out;
    }
    for (const FakeNode* c : node->children) out += Text(c);
    return out;
  }
  static std::u16string Text(TextNode* node) { return Text(N(node)); }

  TextNode* CreateTextNode(TextNodeKind type, TextNode* parent, int32_t) override {
    // Makes only this call fail; parsing, symbols and runs go through Make and still work.
    if (failCreate) return nullptr;
    return T(Make(ToIndex(type), N(parent)));
  }
  void FreeTextNode(TextNode* node) override {
    if (node == nullptr) return;
    // Only the top node is tested. Freeing a child after its parent is reported, because Free has
    // flagged the subtree, but freeing the child first and then the parent is not.
    EXPECT_FALSE(N(node)->freed) << "node freed twice";
    Free(N(node));
  }
  TextNode* ParentTextNode(TextNode* node) override { return T(N(node)->parent); }
  void AppendTextNode(TextNode* parent, TextNode* child) override {
    if (parent != nullptr && child != nullptr) Append(N(parent), N(child));
  }
  TextNode* NewSymbolNode(int32_t code) override {
    FakeNode* node = Make(11, nullptr);
    node->code = code;
    return T(node);
  }
  void SetRunText(TextNode* run, const char16_t* text, int32_t length) override {
    N(run)->text.assign(text, static_cast<size_t>(length));
  }
  int32_t GetRunText(TextNode* run, char16_t* out, int32_t capacity) override {
    return Copy(N(run)->text, out, capacity);
  }
  int32_t ChoiceAlternative(TextNode* choice) override { return N(choice)->alternative; }
  void SelectChoiceAlternative(TextNode* choice, int32_t alternative) override {
    N(choice)->alternative = alternative;
  }
  bool AddChoiceAlternative(TextNode* choice, TextNode* tree) override {
    // On refusal nothing is attached, so the tree remains with the caller.
    if (choice == nullptr || tree == nullptr || N(choice)->type != 15 || failAlternative) {
      return false;
    }
    // A node of type 15 behaves as a choice only from its first alternative on.
    N(choice)->choice = true;
    Append(N(choice), N(tree));
    return true;
  }
  int32_t ParseTextTemplate(const TextTemplateContext& context, TextNode** out,
                            const char16_t* text) override {
    *out = nullptr;
    // Recorded before parsing, so templates that fail are listed too.
    templates.push_back(text);
    std::u16string_view rest(text);
    FakeNode* top = Make(0, nullptr);
    const int32_t code = ParseSequence(context, &rest, top);
    // Codes of 2 and above are failures: the partial tree is flagged as freed and `out` stays
    // null.
    if (code >= 2) {
      Free(top);
      return code;
    }
    // A single top element stands for itself.
    if (top->children.size() == 1) {
      FakeNode* only = top->children[0];
      only->parent = nullptr;
      // The wrapper has to let go of its child before it is freed, or Free would flag the node
      // about to be returned. So "<T'a'>" yields the run itself, while two elements, or none, keep
      // the group as root.
      top->children.clear();
      Free(top);
      top = only;
    }
    *out = T(top);
    return code;
  }

  int32_t GetLabelText(Sketch* sketch, GObj* obj, int32_t, char16_t* out,
                       int32_t capacity) override {
    labelSketches.push_back(sketch);
    auto it = labels.find(obj);
    return Copy(it == labels.end() ? u"" : it->second, out, capacity);
  }
  int32_t SubstituteObjectKey(Sketch& sketch, GObj* context, const char16_t* key, int32_t length,
                              TextNode** out) override {
    std::u16string k(key, static_cast<size_t>(length));
    substituted.push_back(k);
    // Digits after the first x, or the whole key if it has no x, name parents counted from 1. With
    // parents labelled A and B, both "x12" and "12" give "AB". A parent without a label shows as
    // "?", and a key that is not all digits, or has none after the x, shows in brackets, as "[x]".
    const size_t x = k.find(u'x');
    std::u16string digits = x != std::u16string::npos ? k.substr(x + 1) : k;
    std::u16string text;
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(),
                                       [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
      for (char16_t d : digits) {
        GObj* parent = ParentAt(sketch, context, d - u'1');
        auto it = labels.find(parent);
        text += it == labels.end() ? u"?" : it->second;
      }
    } else {
      text = u"[" + k + u"]";
    }
    *out = T(Run(nullptr, text));
    return 0;
  }
  TextNode* BuildUnitText(Sketch& sketch, int32_t anglePower, int32_t lengthPower,
                          TextNode* parent) override {
    static const char16_t* kLength[] = {u"像素", u"厘米", u"英寸"};
    static const char16_t* kAngle[] = {u"弧度", u"°", u"°"};
    std::u16string text = u" ";
    // A length power wins over an angle power, and only a power of 2 adds an exponent. Length unit
    // 1 with power 2 gives " 厘米²"; with both powers zero just the leading space remains.
    if (lengthPower != 0) {
      text += kLength[std::clamp(sketch.defaults.lengthUnit, 0, 2)];
      if (lengthPower == 2) text += u"²";
    } else if (anglePower != 0) {
      text += kAngle[std::clamp(sketch.defaults.angleUnit, 0, 2)];
    }
    ++unitTexts;
    return T(Run(N(parent), text));
  }
  TextNode* BuildNameText(Sketch&, GObj* obj, TextNode* parent, int32_t, int32_t) override {
    auto it = labels.find(obj);
    return T(Run(N(parent), it == labels.end() ? u"" : it->second));
  }
  TextNode* CloneTextNode(TextNode* node) override { return T(Clone(N(node))); }
  bool TextNodeShown(TextNode* node) override { return !N(node)->hidden; }
  void ShowTextNode(TextNode* node, bool shown) override { N(node)->hidden = !shown; }
  bool LayoutTextNode(TextNode* node, const TextStyle&, int32_t* width, int32_t* height) override {
    *width = 7 * static_cast<int32_t>(Text(node).size());
    *height = 12;
    return true;
  }
  int32_t TextMargin(int32_t vertical) override { return vertical ? 2 : 3; }
  int32_t WritePlainText(TextNode* node, char16_t* out, int32_t capacity) override {
    return Copy(Text(node), out, capacity);
  }

  // Text record: u32 character count, the UTF-16 characters, padded to 4.
  static int32_t RecordSize(size_t chars) {
    // The character bytes are rounded up to a multiple of 4: three characters take 6 bytes, padded
    // to 8, so the record is 12 bytes long.
    return 4 + ((2 * static_cast<int32_t>(chars) + 3) & ~3);
  }
  // Works in two halves: the text is taken from the node or decoded from the source bytes, then
  // measured, made into a new run or written out. `bytes` receives the record size in each
  // successful case, and neither endpoint's position is moved. A negative endpoint size means that
  // no limit is checked; a null position or too little room returns 39.
  int32_t TransferTextRecord(TransferContext* context, TextNode** node, int32_t* bytes,
                             TextRecordPlace* /*place*/) override {
    ++textRecords;
    TransferEndpoint& src = context->source;
    TransferEndpoint& dst = context->destination;
    std::u16string text;
    if (src.kind == kEndpointObject) {
      text = node != nullptr && *node != nullptr ? Text(*node) : u"";
    } else {
      if (src.position == nullptr || (src.size >= 0 && src.size < 4)) return 39;
      uint32_t n = 0;
      std::memcpy(&n, src.position, 4);
      // The cap on the count is tested first, so RecordSize is never asked about a number that
      // would overflow its int32_t.
      if (n > 10000 || (src.size >= 0 && src.size < RecordSize(n))) return 39;
      text.resize(n);
      if (n > 0) std::memcpy(text.data(), src.position + 4, 2 * n);
    }
    *bytes = RecordSize(text.size());
    // A size request ends here, before the destination is looked at.
    if (context->op == kTransferSize) return 0;
    if (dst.kind == kEndpointCreation) {
      *node = T(Run(nullptr, text));
      return 0;
    }
    if (dst.position == nullptr || (dst.size >= 0 && dst.size < *bytes)) return 39;
    // Clears the padding as well, so equal texts give equal bytes. One character uses 6 of its 8
    // bytes.
    std::memset(dst.position, 0, static_cast<size_t>(*bytes));
    const auto n = static_cast<uint32_t>(text.size());
    std::memcpy(dst.position, &n, 4);
    if (n > 0) std::memcpy(dst.position + 4, text.data(), 2 * n);
    return 0;
  }
  int32_t TrimLegacyTextRecord(uint8_t* record, int32_t size, int32_t nameLength) override {
    if (size < 4) return -1;
    uint32_t n = 0;
    std::memcpy(&n, record, 4);
    std::u16string text(n, u' ');
    std::memcpy(text.data(), record + 4, 2 * n);
    if (static_cast<int32_t>(n) <= nameLength) return -1;
    // Cuts off the value and then the separator left behind the name: "AB = 5" with a name length
    // of 5 becomes "AB = " and then "AB". The result is the new character count, here 2, while -1
    // means that the record was left as it was.
    text.resize(static_cast<size_t>(nameLength));
    while (!text.empty() && (text.back() == u' ' || text.back() == u'=')) text.pop_back();
    const auto m = static_cast<uint32_t>(text.size());
    std::memcpy(record, &m, 4);
    if (m > 0) std::memcpy(record + 4, text.data(), 2 * m);
    return static_cast<int32_t>(m);
  }

  FakeNode* Make(int32_t type, FakeNode* parent) {
    // Each node is allocated separately, so pointers to it stay valid while the vector grows.
    nodes.push_back(std::make_unique<FakeNode>());
    FakeNode* node = nodes.back().get();
    node->type = type;
    if (parent != nullptr) Append(parent, node);
    return node;
  }
  FakeNode* Run(FakeNode* parent, const std::u16string& text) {
    FakeNode* node = Make(7, parent);
    node->text = text;
    return node;
  }
  // Copies the subtree into new nodes; the copy's root has no parent until the caller appends it.
  FakeNode* Clone(const FakeNode* node) {
    if (node == nullptr) return nullptr;
    FakeNode* copy = Make(node->type, nullptr);
    copy->text = node->text;
    copy->code = node->code;
    for (const FakeNode* c : node->children) Append(copy, Clone(c));
    return copy;
  }
  // Sets both directions of the link and needs two non-null nodes. The child is not taken out of
  // an earlier parent's list.
  static void Append(FakeNode* parent, FakeNode* child) {
    child->parent = parent;
    parent->children.push_back(child);
  }
  static void Free(FakeNode* node) {
    node->freed = true;
    for (FakeNode* child : node->children) Free(child);
  }
  static int32_t Copy(const std::u16string& text, char16_t* out, int32_t capacity) {
    // Without a usable buffer nothing is written, not even the terminator. Otherwise the text is
    // cut to capacity - 1 characters, and the result does not count the terminator.
    if (out == nullptr || capacity <= 0) return 0;
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), capacity - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return n;
  }

  std::map<const GObj*, std::u16string> labels;
  // The sketch each label text was asked in.
  std::vector<Sketch*> labelSketches;
  std::vector<std::unique_ptr<FakeNode>> nodes;
  std::vector<std::u16string> templates;
  std::vector<std::u16string> substituted;
  int32_t unitTexts = 0;
  int32_t textRecords = 0;
  bool failCreate = false;
  bool failAlternative = false;

 private:
  // Reads elements into `parent` until the text ends or a '>' closes the enclosing group. That '>'
  // is left in place for the caller, and `rest` is shared by all levels, so each level goes on
  // where the nested one stopped. In "<H<T'a'>>" the outer call makes a group, the nested call
  // adds the run "a" and stops at the last '>', which the outer call then removes.
  int32_t ParseSequence(const TextTemplateContext& context, std::u16string_view* rest,
                        FakeNode* parent) {
    int32_t worst = 0;
    while (!rest->empty() && rest->front() != u'>') {
      if (rest->front() != u'<') {
        // Characters outside any element are skipped and leave no node.
        rest->remove_prefix(1);
        continue;
      }
      rest->remove_prefix(1);
      if (!rest->empty() && rest->front() == u'%') {
        // A key may itself contain bracketed parts, so the closing '>' is the one found at depth
        // 0: "<%a<b>c>" has the key "a<b>c".
        size_t depth = 0;
        size_t end = 1;
        for (; end < rest->size(); ++end) {
          if ((*rest)[end] == u'<') ++depth;
          if ((*rest)[end] == u'>') {
            if (depth == 0) break;
            --depth;
          }
        }
        std::u16string key(rest->substr(1, end - 1));
        rest->remove_prefix(std::min(end + 1, rest->size()));
        TextNode* node = nullptr;
        // A context without a substitute function cannot resolve keys; the 3 makes the parse fail.
        const int32_t code = context.substitute
                                 ? context.substitute(context.data, key.data(),
                                                      static_cast<int32_t>(key.size()), &node)
                                 : 3;
        if (code >= 2) return code;
        // A key resolved to nothing still gets an empty group, so the callback below has a node to
        // receive.
        if (node == nullptr) node = T(Make(0, nullptr));
        Append(parent, N(node));
        // Called for substituted keys only, not for runs, symbols or groups, and after the append,
        // so the node already has its parent.
        if (context.nodeCreated)
          context.nodeCreated(context.data, node, static_cast<TextNodeKind>(N(node)->type));
      } else if (rest->substr(0, 2) == u"T'") {
        // Only a quote followed by '>' ends a run, so its text may contain a '>' by itself.
        const size_t end = rest->find(u"'>");
        Run(parent, std::u16string(rest->substr(2, end - 2)));
        rest->remove_prefix(std::min(end + 2, rest->size()));
      } else if (!rest->empty() && rest->front() == u'!') {
        const size_t end = rest->find(u'>');
        FakeNode* symbol = Make(11, parent);
        const std::u16string digits(rest->substr(1, end - 1));
        // Codes other than 103 are stored as 0, and such symbols add nothing to Text.
        symbol->code = digits == u"103" ? 103 : 0;
        rest->remove_prefix(std::min(end + 1, rest->size()));
      } else {
        // The head runs up to the first bracket. Apart from a leading '?', which selects type 13,
        // it is dropped.
        size_t head = 0;
        while (head < rest->size() && (*rest)[head] != u'<' && (*rest)[head] != u'>') ++head;
        FakeNode* group = Make(!rest->empty() && rest->front() == u'?' ? 13 : 0, parent);
        rest->remove_prefix(head);
        worst = std::max(worst, ParseSequence(context, rest, group));
        if (worst >= 2) return worst;
        if (!rest->empty()) rest->remove_prefix(1);  // its '>'
      }
    }
    return worst;
  }

 private:
  // Installed for the object's lifetime, in place of what was there.
  void Install() {
    // The slots are optional so that they can stay empty when the constructor is told not to
    // install.
    nodes_.emplace(this);
    fields_.emplace(this);
    records_.emplace(this);
  }
  // Declared after the public data, so these are destroyed first, while the nodes and labels they
  // serve still exist.
  std::optional<fakes::ScopedService<TextNodeServices>> nodes_;
  std::optional<fakes::ScopedService<TemplateFieldServices>> fields_;
  std::optional<fakes::ScopedService<TextRecordServices>> records_;
};

// A sketch with every class of the values library installed.
class ValueFixture : public ConstructionFixture {
 protected:
  ValueFixture() = default;
  // The fakes left to a real library the fixture installs
  // (FakeServices::Leave); with the text left, the label texts too.
  explicit ValueFixture(uint32_t leave)
      : ConstructionFixture(leave), text((leave & fakes::FakeServices::kLeaveText) == 0) {}

  void SetUp() override {
    ConstructionFixture::SetUp();
    DropTestValueReader();
    InstallValues(ProgramModules());
    // Units 0 and 1 select "像素" and "°" in BuildUnitText, so expected label texts depend on these
    // defaults.
    sketch->defaults.lengthUnit = 0;
    sketch->defaults.angleUnit = 1;
    sketch->defaults.precisions = {2, 1, 3};
  }
  void TearDown() override { ConstructionFixture::TearDown(); }

  // A measurement of the row on the parents, computed.
  GObj* Measure(ConstraintRow row, std::initializer_list<GObj*> parents) {
    return Build(row, parents);
  }
  static GObj* Measure(Sketch& in, ConstraintRow row, std::initializer_list<GObj*> parents) {
    return Build(in, row, parents);
  }
  // Returns the stored number whether or not it is defined; test Defined first where that matters.
  double ValueOf(const GObj* obj) { return AsValueObject(obj)->value; }
  // Both flags count: the object can be defined while its value is not.
  bool Defined(const GObj* obj) { return obj->defined && AsValueObject(obj)->valueDefined; }

  // A calculation of the source notation of expression_test_support.h on
  // the parents ($0 the first), created and computed; null when Init fails.
  GObj* Calc(std::string_view source, std::initializer_list<GObj*> parents,
             int32_t kind = kExprCalculation, int32_t row = ToIndex(ConstraintRow::Calculation)) {
    return Calc(*sketch, source, parents, kind, row);
  }
  // The same in another sketch.
  static GObj* Calc(Sketch& in, std::string_view source, std::initializer_list<GObj*> parents,
                    int32_t kind = kExprCalculation,
                    int32_t row = ToIndex(ConstraintRow::Calculation)) {
    CalculationRequest request;
    if (!ValueDisplaySettings::Init(&in, kMeasureCalculation, &request)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    // A refused token list marks the test as failed but does not stop the creation that follows.
    EXPECT_TRUE(request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size())));
    request.kind = kind;
    ObjectBasics objectBasics;
    // A calculation without parents, such as one on constants only, is created as a free object
    // with parent block 0, whatever row was passed.
    objectBasics.row = parents.size() == 0 ? ToIndex(ConstraintRow::Free) : row;
    objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
    objectBasics.genus = ToIndex(Genus::ScalarValue);
    GObj* obj =
        CreateConstrainedObject(in, objectBasics, &request, parents.size() ? Block(in, parents) : 0,
                                0, nullptr, true, false, nullptr, false);
    // Creation can fail as well, and then null is returned without evaluating.
    if (obj != nullptr) Eval(in, obj);
    return obj;
  }

  // As a member it is constructed after the base class and destroyed before it, and it is still in
  // place while TearDown runs.
  LabelText text;
};

}  // namespace vel::testing
