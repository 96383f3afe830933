// Text objects in documents: a free caption, a caption that refers to a
// point and a text merged to a point come back with their texts, places,
// parents and references; a damaged text block gives the reader's status
// and never a crash.
#include "engine/objects/caption_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "constructions/caption.h"
#include "document_test_support.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "fakes/scoped_service.h"
#include "text/caption_records.h"
#include "text/captions.h"
#include "text/text_node_types.h"
#include "text/text_template.h"

namespace vel::testing {
namespace {

// The text services captions need, over the real node model, without
// fonts: texts take no room, margins are the program's.
class ModelTextServices : public TextNodeServices {
 public:
  // The vel:: prefix is needed here and in the two methods that follow this pattern: without it
  // the name would find the member itself, which would call itself without end.
  void FreeTextNode(TextNode* node) override { vel::FreeTextNode(node); }
  TextNode* CloneTextNode(TextNode* node) override { return vel::CloneTextNode(node); }
  int32_t TextMargin(int32_t vertical) override { return vertical != 0 ? 2 : 4; }
  // The name is the object's label, or "?" when it has none. The result is a new row with a single
  // run; the other arguments play no part.
  TextNode* BuildNameText(Sketch&, GObj* obj, TextNode*, int32_t, int32_t) override {
    const std::u16string name = obj->label.text != nullptr ? obj->label.text : u"?";
    TextNode* row = vel::CreateTextNode(TextNodeKind::Row, nullptr, 0);
    NewTextRun(row, name.data(), static_cast<int32_t>(name.size()));
    return row;
  }
  // Stores each UTF-8 byte as one unit, so a character beyond ASCII takes several: 长 takes three.
  // The capacity includes the closing zero, so a capacity of 4 holds at most three units, and it
  // must be at least 1. The count returned leaves the zero out.
  int32_t WritePlainText(TextNode* node, char16_t* out, int32_t capacity) override {
    const std::string utf8 = WritePlainTextUtf8(node);
    int32_t n = 0;
    for (char ch : utf8) {
      if (n + 1 >= capacity) break;
      // Going through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9 even
      // where char is signed.
      out[n++] = static_cast<unsigned char>(ch);
    }
    out[n] = 0;
    return n;
  }
};

// Fixture that swaps in the model services over the document fixture and installs captions. The
// object pointers are null until BuildCaptions runs.
class CaptionRecordTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // Only points and texts here: the fake label texts stand aside.
    fakes::ReplaceService<TextNodeServices>(&model);
    InstallCaptions(ProgramModules());
  }
  // The model is a member, so it is still alive while the base fixture tears down.
  void TearDown() override { DocumentFixture::TearDown(); }

  // Builds a row holding the text as one run; an empty text still gives a row with a run.
  static TextNode* Row(const std::u16string& text) {
    TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
    NewTextRun(row, text.data(), static_cast<int32_t>(text.size()));
    return row;
  }
  // A point P, a free caption, a caption showing P's name, and the free
  // caption merged to P.
  void BuildCaptions() {
    point = Pt(120, 80);
    free = CreateCaptionWithText(*sketch, 30, 40, Row(u"长度 = 3"), false);
    ASSERT_NE(free, nullptr);
    // Starts with an empty row, because the text with the reference is put in by the edit below.
    referring = CreateCaptionWithText(*sketch, 200, 300, Row(u""), false);
    ASSERT_NE(referring, nullptr);
    HeapHandle parents = 0;
    TextNode* text = Row(u"at ");
    // Creating the reference node also fills the parents handle, so the node must exist before the
    // edit takes the text and its parents together.
    AppendTextNode(NewReferenceNode(*sketch, &parents, point, kReferenceName), text);
    ASSERT_TRUE(RecordCaptionEdit(*sketch, referring, text, parents, 0));
    // The point comes before the caption, and the loaded object is expected to keep them as
    // parents 0 and 1.
    merged = CreatePeggedText(*sketch, point, free);
    ASSERT_NE(merged, nullptr);
  }
  // Writes the node tree out as a template string, so texts from two different sketches can be
  // compared by content and not by pointer.
  static std::u16string TemplateOf(const GObj* obj) {
    return WriteTemplateString(AsCaption(obj)->text.root);
  }
  // Lists the objects in chain order, which the tests take as the order of creation. The walk ends
  // at a reference of zero or below, or at one that finds no object.
  static std::vector<GObj*> Objects(Sketch* target) {
    std::vector<GObj*> out;
    for (ObjRef ref = target->firstObject; ref > 0;) {
      GObj* obj = target->At(ref);
      if (obj == nullptr) break;
      out.push_back(obj);
      ref = obj->next;
    }
    return out;
  }

  ModelTextServices model;
  GObj* point = nullptr;
  GObj* free = nullptr;
  GObj* referring = nullptr;
  GObj* merged = nullptr;
};

TEST_F(CaptionRecordTest, CaptionsComeBackWithTextPlaceParentsAndReferences) {
  BuildCaptions();
  // The expected texts are taken before saving, from the objects as they were built.
  const std::u16string freeText = TemplateOf(free);
  const std::u16string referringText = TemplateOf(referring);
  const std::vector<uint8_t> bytes = SaveSketch();
  // Three captions are stored under this class; the point has a record of another class.
  ASSERT_EQ(WithTag(Records(bytes), kTagClassDataBase + ToIndex(ObjectClass::Caption)).size(), 3u);

  SketchDocumentPtr document = NewDocument();
  ASSERT_EQ(Load(bytes, document.get()).status, kStatusOk);
  Sketch* page = PageSketch(document, 0);
  ASSERT_NE(page, nullptr);
  const std::vector<GObj*> objects = Objects(page);
  ASSERT_EQ(objects.size(), 4u);
  GObj* p = objects[0];
  GObj* f = objects[1];
  GObj* r = objects[2];
  GObj* m = objects[3];
  // The row tells the three kinds of caption apart: free, referring and merged.
  EXPECT_EQ(f->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(TemplateOf(f), freeText);
  EXPECT_EQ(f->screenRect.left, 30);
  EXPECT_EQ(f->screenRect.top, 40);
  EXPECT_EQ(r->row, ToIndex(ConstraintRow::HyperlinkText));
  EXPECT_EQ(TemplateOf(r), referringText);
  EXPECT_EQ(r->screenRect.left, 200);
  // Parent and reference are checked separately: the caption must hang on the loaded point, and
  // its text must still contain the node that shows the point's name.
  EXPECT_EQ(ParentAt(*page, r, 0), p);
  EXPECT_EQ(CaptionReferenceCount(*page, r), 1);
  EXPECT_NE(CaptionReferenceNode(*page, r, 0), nullptr);
  EXPECT_EQ(m->row, ToIndex(ConstraintRow::PeggedText));
  EXPECT_EQ(ParentAt(*page, m, 0), p);
  EXPECT_EQ(ParentAt(*page, m, 1), f);
  EXPECT_EQ(CaptionReferenceCount(*page, m), 1);
}

TEST_F(CaptionRecordTest, DamagedTextBlocksGiveTheReadersStatus) {
  BuildCaptions();
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> blocks =
      WithTag(Records(bytes), kTagClassDataBase + ToIndex(ObjectClass::Caption));
  ASSERT_FALSE(blocks.empty());
  // Only the first caption's block is damaged, the free one.
  const Record& block = blocks[0];
  struct Case {
    const char* name;
    size_t offset;  // in the block
    uint32_t value;
    // False does not mean that the load is clean: the status must still differ from kStatusOk, but
    // it may not count as a failure.
    bool failure;  // the page cannot be read
  };
  const Case cases[] = {
      {"wrong mark", 0, 77, true},
      {"length beyond the record", 4, 0x10000, true},
      {"extra header beyond the block", 8, 0xfffffff0u, true},
      {"text bytes beyond the block", 16, 0xffffu, true},
      {"text that does not parse", 18, 0x3c3c3c3cu, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = bytes;
    // The length at 16 is two bytes wide. A four-byte write would also change the first two bytes
    // of the text, which starts at 18.
    if (c.offset == 16) {
      le::Put16(damaged.data() + block.Body() + c.offset, static_cast<uint16_t>(c.value));
    } else {
      le::Put32(damaged.data() + block.Body() + c.offset, c.value);
    }
    SketchDocumentPtr document = NewDocument();
    const LoadResult result = Load(damaged, document.get());
    EXPECT_EQ(IsFailure(result.status), c.failure) << c.name << " " << result.status;
    EXPECT_NE(result.status, kStatusOk) << c.name;
  }
}

// A caption's text names a font by number. In the file that number must point to a font record,
// and on loading it must turn back into the program's own font number.
TEST_F(CaptionRecordTest, CaptionFontsAreStoredByFaceThroughTheFontTable) {
  // Font 4 appears only inside the caption's text, never in a style.
  TextNode* text = nullptr;
  ASSERT_EQ(ParseTextTemplate(&text, u"<H<T'plain '><SP4W2<T'bold'>>>"), kTemplateOk);
  GObj* caption = CreateCaptionWithText(*sketch, 30, 40, text, false);
  ASSERT_NE(caption, nullptr);
  const std::vector<uint8_t> bytes = SaveSketch();

  // The font record names the face; the text names the record by number.
  int32_t faceNumber = 0;
  // Font records are numbered from 1 in file order, so the record at index i has the number i + 1.
  const std::vector<Record> fontRecords = WithTag(Records(bytes), kTagFontName);
  for (size_t i = 0; i < fontRecords.size(); ++i) {
    // The face name starts two bytes into the record and is read up to its closing zero.
    if (std::string(reinterpret_cast<const char*>(bytes.data() + fontRecords[i].Body() + 2)) ==
        "Face4") {
      faceNumber = static_cast<int32_t>(i) + 1;
    }
  }
  // Zero means that no record carried the face.
  ASSERT_GT(faceNumber, 0);
  const std::vector<Record> blocks =
      WithTag(Records(bytes), kTagClassDataBase + ToIndex(ObjectClass::Caption));
  ASSERT_EQ(blocks.size(), 1u);
  const uint8_t* block = bytes.data() + blocks[0].Body();
  // The text's byte count is at 16 and its bytes start at 18, so the string is cut by length and
  // needs no closing zero.
  const std::string stored(reinterpret_cast<const char*>(block + 18), le::Get16(block + 16));
  char number[16];
  // The number is written in hexadecimal: record 10 would give SPAW2.
  std::snprintf(number, sizeof number, "SP%XW2", static_cast<unsigned>(faceNumber));
  EXPECT_NE(stored.find(number), std::string::npos) << stored;

  // Read back, the record's face is font 4 again (not the number stored).
  ASSERT_NE(faceNumber, 4);
  SketchDocumentPtr document = NewDocument();
  const LoadResult result = Load(bytes, document.get());
  ASSERT_EQ(result.status, kStatusOk);
  Sketch* page = PageSketch(document, 0);
  ASSERT_NE(page, nullptr);
  const std::vector<GObj*> objects = Objects(page);
  ASSERT_EQ(objects.size(), 1u);
  TextNode* expected = nullptr;
  // Parsed afresh from the same template, so that both sides are written out by the same function
  // and differences in spelling do not matter.
  ASSERT_EQ(ParseTextTemplate(&expected, u"<H<T'plain '><SP4W2<T'bold'>>>"), kTemplateOk);
  EXPECT_EQ(TemplateOf(objects[0]), WriteTemplateString(expected));
  // This tree was given to no caption, so the test frees it itself.
  FreeTextNode(expected);
}

}  // namespace
}  // namespace vel::testing
