/*
 * Lets table tests give parents known texts, build a table over them and read its cells back as
 * strings. A TextNode pointer passed to the code under test is really a TextCell pointer, which C
 * and T convert. CellTexts keeps each cell allocated until the fixture is destroyed, and freeing
 * only sets a flag, so a second free can still be seen. The clock value is a function static
 * shared between tests, which is why SetUp sets it again.
 */
#pragma once
// A sketch with the table class installed and a text library fake whose
// nodes are plain strings: a cell lays out 7 pixels per character and 12
// high, names are "v<handle>", and every node made is freed at the end, so a
// leak or a double free shows as a count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/undo_hooks.h"
#include "fakes/engine_fixture.h"
#include "fakes/fake_clock.h"
#include "fakes/scoped_service.h"
#include "values/table.h"
#include "values/table_class.h"
#include "values/table_entries.h"
#include "values/table_grid.h"
#include "values/table_iteration_rows.h"

namespace vel::testing {

struct TextCell {
  std::u16string text;
  std::vector<TextCell*> children;
  bool freed = false;
};

inline TextCell* C(TextNode* node) {
  return reinterpret_cast<TextCell*>(node);
}
inline TextNode* T(TextCell* cell) {
  return reinterpret_cast<TextNode*>(cell);
}

class CellTexts : public TextNodeServices {
 public:
  ~CellTexts() override = default;

  TextNode* Make(std::u16string text) {
    all_.push_back(std::make_unique<TextCell>());
    all_.back()->text = std::move(text);
    return T(all_.back().get());
  }
  // Joins the cell's own text with that of its children, depth first; a null cell reads as empty.
  // The freed flag is not looked at.
  static std::u16string Text(const TextCell* cell) {
    if (cell == nullptr) return u"";
    std::u16string out = cell->text;
    for (const TextCell* c : cell->children) out += Text(c);
    return out;
  }
  static std::u16string Text(TextNode* node) { return Text(C(node)); }
  // Nodes made and not freed.
  int Live() const {
    int n = 0;
    for (const auto& c : all_) n += c->freed ? 0 : 1;
    return n;
  }
  int doubleFrees = 0;

  TextNode* CreateTextNode(TextNodeKind, TextNode* parent, int32_t) override {
    TextNode* node = Make(u"");
    if (parent != nullptr) C(parent)->children.push_back(C(node));
    return node;
  }
  // Marks the whole subtree, so a child that was freed on its own counts as a double free when its
  // parent goes. Freeing a parent with two children twice adds 3.
  void FreeTextNode(TextNode* node) override {
    if (node == nullptr) return;
    if (C(node)->freed) ++doubleFrees;
    C(node)->freed = true;
    for (TextCell* c : C(node)->children) FreeTextNode(T(c));
  }
  void AppendTextNode(TextNode* parent, TextNode* child) override {
    C(parent)->children.push_back(C(child));
  }
  void SetRunText(TextNode* run, const char16_t* text, int32_t length) override {
    C(run)->text.assign(text, static_cast<size_t>(length));
  }
  // The copy is flat: one cell holding the joined text, without children.
  TextNode* CloneTextNode(TextNode* node) override { return Make(Text(node)); }
  TextNode* BuildNameText(Sketch&, GObj* obj, TextNode*, int32_t, int32_t) override {
    auto it = names.find(obj);
    if (it != names.end()) return Make(it->second);
    // Only the last digit of the handle is used, so handles 2 and 12 both show as "v2"; a test
    // that must tell them apart fills `names`.
    return Make(u"v" + std::u16string(1, static_cast<char16_t>(u'0' + obj->self % 10)));
  }
  bool LayoutTextNode(TextNode* node, const TextStyle&, int32_t* width, int32_t* height) override {
    *width = 7 * static_cast<int32_t>(Text(node).size());
    *height = 12;
    return true;
  }
  int32_t WritePlainText(TextNode* node, char16_t* out, int32_t capacity) override {
    const std::u16string text = Text(node);
    // One place is kept for the terminator, so capacity must be at least 1; five characters into a
    // capacity of 4 write three.
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), capacity - 1);
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
    return n;
  }

  std::map<const GObj*, std::u16string> names;

 private:
  std::vector<std::unique_ptr<TextCell>> all_;
};

// Iteration images the fake rule makes.
class FakeIterationRows : public IterationRowsSource {
 public:
  int64_t TotalImages(const GObj*) override { return images; }
  int64_t images = 0;
};

// A controllable clock in milliseconds.
inline int64_t& FakeNowMs() {
  static int64_t now = 0;
  return now;
}

class TableFixture : public fakes::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InstallTableClass(ProgramModules());
    ProgramModules().Service<IterationRowsSource>().Install(&iteration);
    FakeNowMs() = 1000000;
    fakes::UseClock(2, 1000, [] { return FakeNowMs(); });
  }
  void TearDown() override {
    // The label nodes belong to `texts`, so they are detached before the base tears the objects
    // down. Each object made by Value must still exist here.
    for (GObj* p : values) p->label.node = nullptr;
    EngineFixture::TearDown();
    // Checked last, so that frees made during the base teardown count too.
    EXPECT_EQ(texts.doubleFrees, 0);
  }

  // A parent whose shown text the test sets.
  GObj* Value(const std::u16string& text) {
    GObj* obj = FreePoint();
    obj->label.node = texts.Make(text);
    values.push_back(obj);
    return obj;
  }
  // A new shown text, as a recompute of the value would leave it.
  void Change(GObj* obj, const std::u16string& text) {
    C(obj->label.node)->text = text;
    // The text was replaced inside the same node, so the label pointer alone does not show the
    // change; the count does.
    ++obj->recomputeCount;
  }
  Table* NewTable(std::initializer_list<GObj*> parents, ConstraintRow row = ConstraintRow::Table) {
    GObj* obj = Make(row, parents);
    EXPECT_NE(obj, nullptr);
    return obj == nullptr ? nullptr : AsTable(obj);
  }
  void Eval(Table* t) { GObj::Recompute(*sketch, t, nullptr, false); }
  std::u16string Cell(const Table* t, int32_t row, int32_t column) {
    const TableCell* cell = TableCellAt(t, row, column);
    return cell == nullptr ? u"<none>" : CellTexts::Text(cell->text);
  }

  CellTexts texts;
  fakes::ScopedService<TextNodeServices> textSlot{&texts};
  FakeIterationRows iteration;
  std::vector<GObj*> values;
};

}  // namespace vel::testing
