/*
 * Gives axis tests ready-made axes and a text service whose labels can be read back as plain
 * strings. ParseTextTemplate turns a template into a tree of AxisTextNode, asking the caller's
 * substitute hook for each keyed field; Text folds a tree into a string, and measuring works on
 * that string. The fake owns its nodes until it is destroyed, and freeing just marks them, so a
 * second free shows up as a test failure. The counters of parses, measurements and freed trees let
 * tests see what was cached or released. AxisLabelTest installs the fake; AxisTest builds axes
 * without it.
 */
#pragma once
// A sketch with the axis class installed, axes built on free points, and a
// text library fake that reads the tick-label templates into small trees:
// a label reads back as a string ("-" the minus sign, "x" the times sign,
// "p" pi, "10^e" a power, "(n/d)" a fraction), and measures 6 pixels per
// character with ascent 9 and descent 3.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "construction_fixture.h"
#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "engine/base/object_class.h"
#include "engine/services/label_services.h"
#include "engine/services/text_node_services.h"
#include "fakes/scoped_service.h"

namespace vel::testing {

struct AxisTextNode {
  char16_t kind = u'G';  // G group, R run, S symbol, P power, F fraction
  std::u16string text;   // run text, or the symbol's character
  std::vector<AxisTextNode*> children;
  AxisTextNode* parent = nullptr;
  bool freed = false;
  int32_t dirty = 0;
};

class AxisTextFake : public TextNodeServices {
 public:
  // TextNode is just a handle here: these casts hold only for nodes made by this fake.
  static AxisTextNode* N(TextNode* node) { return reinterpret_cast<AxisTextNode*>(node); }
  static TextNode* T(AxisTextNode* node) { return reinterpret_cast<TextNode*>(node); }

  static std::u16string Text(const AxisTextNode* node) {
    if (node == nullptr) return u"";
    std::u16string inner;
    for (const AxisTextNode* c : node->children) inner += Text(c);
    switch (node->kind) {
      case u'R':
      case u'S':
        return node->text;
      case u'P':
        // A power or fraction joins its parts only when it has exactly two children; otherwise the
        // children are strung together, as in a group.
        return node->children.size() == 2 ? Text(node->children[0]) + u"^" + Text(node->children[1])
                                          : inner;
      case u'F':
        return node->children.size() == 2
                   ? u"(" + Text(node->children[0]) + u"/" + Text(node->children[1]) + u")"
                   : inner;
      default:
        return inner;
    }
  }
  static std::u16string Text(TextNode* node) { return Text(N(node)); }

  TextNode* CreateTextNode(TextNodeKind type, TextNode* parent, int32_t) override {
    AxisTextNode* node = Make(type == TextNodeKind::Run ? u'R' : u'G', N(parent));
    return T(node);
  }
  void FreeTextNode(TextNode* node) override {
    if (node == nullptr) return;
    EXPECT_FALSE(N(node)->freed) << "node freed twice";
    // Free marks the whole subtree, while the counter below goes up once per call, so it counts
    // trees and not nodes.
    Free(N(node));
    ++freedTrees;
  }
  TextNode* ParentTextNode(TextNode* node) override { return T(N(node)->parent); }
  void SetRunText(TextNode* run, const char16_t* text, int32_t length) override {
    N(run)->text.assign(text, static_cast<size_t>(length));
  }
  void MarkTextNodeDirty(TextNode* node) override { ++N(node)->dirty; }
  // The width counts the characters of the folded string, brackets included: "(p/3)" is 5
  // characters and 30 pixels wide.
  bool MeasureTextNode(TextNode* node, const TextStyle&, int32_t* width, int32_t* ascent,
                       int32_t* descent) override {
    ++measured;
    *width = 6 * static_cast<int32_t>(Text(node).size());
    *ascent = 9;
    *descent = 3;
    return true;
  }
  // Reads just the notation of the label templates: "<%[k...]>" asks the
  // caller for a node, "<T'..'>" runs, "<!hex>" symbols, "<+..>" powers,
  // "</..>" fractions, other heads groups.
  int32_t ParseTextTemplate(const TextTemplateContext& context, TextNode** out,
                            const char16_t* text) override {
    *out = nullptr;
    ++parses;
    if (failParse) return 3;
    std::u16string_view rest(text);
    AxisTextNode* root = nullptr;
    const int32_t r = ParseNode(context, &rest, nullptr, &root);
    // Results of 2 and up are failures. The tree read so far is marked freed without raising
    // freedTrees, and the output stays null.
    if (r >= 2) {
      if (root != nullptr) Free(root);
      return r;
    }
    *out = T(root);
    return r;
  }

  int32_t parses = 0;
  int32_t measured = 0;
  int32_t freedTrees = 0;
  bool failParse = false;

 private:
  AxisTextNode* Make(char16_t kind, AxisTextNode* parent) {
    // Nodes are held by pointer, so their addresses stay valid when the vector grows.
    nodes_.push_back(std::make_unique<AxisTextNode>());
    AxisTextNode* node = nodes_.back().get();
    node->kind = kind;
    if (parent != nullptr) Append(parent, node);
    return node;
  }
  static void Append(AxisTextNode* parent, AxisTextNode* child) {
    child->parent = parent;
    parent->children.push_back(child);
  }
  static void Free(AxisTextNode* node) {
    node->freed = true;
    for (AxisTextNode* c : node->children) Free(c);
  }
  // Reads one bracketed node and moves rest past it, so that the caller can go straight on to the
  // next sibling. A node made here is linked to its parent before its children are read, which
  // lets a failure deep inside be freed from the root.
  int32_t ParseNode(const TextTemplateContext& context, std::u16string_view* rest,
                    AxisTextNode* parent, AxisTextNode** out) {
    if (rest->empty() || rest->front() != u'<') return 3;
    rest->remove_prefix(1);
    const char16_t head = rest->empty() ? u'>' : rest->front();
    if (head == u'%') {
      const size_t close = rest->find(u']');
      if (rest->substr(0, 2) != u"%[" || close == std::u16string_view::npos) return 3;
      // In "%[ab]>" the closing bracket is at 4, so the key is the 2 characters from position 2;
      // removing 5 leaves ">".
      const std::u16string key(rest->substr(2, close - 2));
      rest->remove_prefix(close + 1);
      TextNode* node = nullptr;
      const int32_t r = context.substitute != nullptr
                            ? context.substitute(context.data, key.data(),
                                                 static_cast<int32_t>(key.size()), &node)
                            : 3;
      if (r >= 2) return r;
      *out = node != nullptr ? N(node) : Make(u'G', nullptr);
      if (parent != nullptr) Append(parent, *out);
    } else if (head == u'T') {
      const size_t end = rest->find(u'\'', 2);
      *out = Make(u'R', parent);
      (*out)->text = std::u16string(rest->substr(2, end - 2));
      rest->remove_prefix(end + 1);
    } else if (head == u'!') {
      const size_t end = rest->find(u'>');
      const std::u16string code(rest->substr(1, end - 1));
      *out = Make(u'S', parent);
      (*out)->text = code == u"103" ? u"-" : code == u"B7" ? u"x" : code == u"70" ? u"p" : u"?";
      rest->remove_prefix(end);
    } else {
      *out = Make(head == u'+' ? u'P' : head == u'/' ? u'F' : u'G', parent);
      rest->remove_prefix(1);
      // Children link themselves to this node: "<+<T'10'><T'4'>>" becomes a power of two runs and
      // reads back as "10^4".
      while (!rest->empty() && rest->front() == u'<') {
        AxisTextNode* child = nullptr;
        const int32_t r = ParseNode(context, rest, *out, &child);
        if (r >= 2) return r;
      }
    }
    // Every branch above stops in front of the closing bracket, so it is checked and consumed
    // once, here.
    if (rest->empty() || rest->front() != u'>') return 3;
    rest->remove_prefix(1);
    return 0;
  }

  std::vector<std::unique_ptr<AxisTextNode>> nodes_;
};

// Records the labels set by the user's level.
class AxisLabelFake : public LabelServices {
 public:
  void SetLabelByUser(Sketch*, GObj* obj, const char16_t* text, int32_t length) override {
    obj->label.level = 7;
    names[obj] = std::u16string(text, static_cast<size_t>(length));
  }
  std::map<const GObj*, std::u16string> names;
};

class AxisTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // System creates coordinate system objects and writes their gridForm, so the class needs room
    // for a whole CoordSystem before a test body runs.
    MutableClass(ObjectClass::CoordSystem)->instanceSize = InstanceSizeOf<CoordSystem>();
  }
  void TearDown() override {
    // The metrics belong to no sketch, so a test that changes them would otherwise affect the
    // tests after it.
    SetAxisMetrics(AxisMetrics{});
    ConstructionFixture::TearDown();
  }

  GObj* MakeAxis(ConstraintRow row, std::initializer_list<GObj*> parents, bool horizontal) {
    AxisSettings axisSettings{horizontal ? 1 : 0, 0};
    // The axis is evaluated before it is returned, but it may still be undefined; callers that
    // pass bad parents check the defined flag.
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(row), Block(parents), 0, &axisSettings, 0,
                                         true, false, nullptr);
    EXPECT_NE(obj, nullptr) << "row " << ToIndex(row);
    if (obj != nullptr) Eval(obj);
    return obj;
  }
  GObj* HorizontalAxis(double ox, double oy, double unit) {
    return MakeAxis(ConstraintRow::Axis, {Pt(ox, oy), Pt(ox + unit, oy)}, true);
  }
  GObj* VerticalAxis(double ox, double oy, double unit) {
    // Screen y grows downward, so the unit point lies at the smaller y: origin y 300 and unit 25
    // put it at 275.
    return MakeAxis(ConstraintRow::Axis, {Pt(ox, oy), Pt(ox, oy - unit)}, false);
  }
  // A coordinate system of the two axes, only as far as the axes read it.
  GObj* System(GObj* first, GObj* second, int32_t form) {
    GObj* obj =
        CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::CoordinateSystem),
                                 Block({first, second}), 0, nullptr, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    // The form is written straight into the object, with no Eval here.
    if (obj != nullptr) AsCoordSystem(obj)->gridForm = form;
    return obj;
  }
  static Axis& A(GObj* obj) { return *AsAxis(obj); }
};

// With the text fake in place, so that axes have tick labels.
class AxisLabelTest : public AxisTest {
 protected:
  AxisTextFake text;
  // Declared after the fake, so it is destroyed first, while the fake it points to still exists.
  fakes::ScopedService<TextNodeServices> textService{&text};
};

}  // namespace vel::testing
