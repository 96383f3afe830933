// Action buttons in documents: kinds, fields, targets, the web address and
// the motion records of an animate button come back; a damaged class-data
// record gives a status and never a crash.
#include <gtest/gtest.h>

#include <string>

#include "document/file_string.h"
#include "document_test_support.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "interaction/action_button.h"
#include "interaction/action_button_codec.h"

namespace vel::testing {
namespace {

// Fixture whose SetUp makes action buttons and their text codec known before a test builds, saves
// or loads. The object pointers stay null until BuildButtons runs, so each test calls that first.
class ButtonRecordTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    InstallActionButtonClass(ProgramModules());
    // Web addresses pass through this pair: one function encodes them on save, the other decodes
    // them on load.
    ProgramModules().Hooks<ButtonStringCodec>().Install({&EncodeFileString, &DecodeFileString});
  }
  // Targets become the button's parents; a web link passes none. Undo recording is off because the
  // tests only need the finished object.
  ActionButton* Make(int32_t type, std::vector<GObj*> targets) {
    ButtonCreateOptions options;
    options.recordUndo = false;
    options.singlePageDocument = false;
    ActionButton* button = CreateActionButton(sketch, type, targets, options);
    EXPECT_NE(button, nullptr);
    return button;
  }
  // A point, a hide button over it, a web link and an animate button.
  void BuildButtons() {
    point = Pt(120, 80);
    hide = Make(kButtonHide, {point});
    // Flags and extra differ from each other and from zero, so a swapped or dropped field shows
    // after loading.
    hide->flags = 5;
    hide->extra = 7;
    hide->screenRect = ShortRect{30, 40, 90, 60};
    web = Make(kButtonWebLink, {});
    const std::u16string address = u"https://example.org/页面";
    // One unit more than the address holds, for the closing zero: std::copy does not bring it
    // along, and the load test reads the text up to that zero.
    web->text = new char16_t[address.size() + 1];
    std::copy(address.begin(), address.end(), web->text);
    web->text[address.size()] = 0;
    // The negative left edge shows whether the sign survives the file.
    web->screenRect = ShortRect{-20, 300, 10, 320};
    animate = Make(kButtonAnimate, {point});
    uint32_t n = 0;
    uint32_t* words = sketch->heap.GetBlockData(animate->params, &n);
    ASSERT_EQ(n, 8u);
    // Word i repeats the byte i + 1 four times, from 0x01010101 to 0x08080808, so a lost or moved
    // word is noticed.
    for (uint32_t i = 0; i < n; ++i) words[i] = 0x01010101u * (i + 1);
  }
  // Follows the chain from firstObject and returns the objects in chain order, which the tests
  // index. A reference of zero or below, or one that finds no object, ends the walk.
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

  GObj* point = nullptr;
  ActionButton* hide = nullptr;
  ActionButton* web = nullptr;
  ActionButton* animate = nullptr;
};

TEST_F(ButtonRecordTest, ButtonsComeBackWithFieldsTargetsAddressAndMotionRecords) {
  BuildButtons();
  const std::vector<uint8_t> bytes = SaveSketch();
  // One record for each button; the point belongs to another class and is not counted.
  ASSERT_EQ(WithTag(Records(bytes), kTagClassDataBase + ToIndex(ObjectClass::ActionButton)).size(),
            3u);

  SketchDocumentPtr document = NewDocument();
  ASSERT_EQ(Load(bytes, document.get()).status, kStatusOk);
  Sketch* page = PageSketch(document, 0);
  ASSERT_NE(page, nullptr);
  const std::vector<GObj*> objects = Objects(page);
  ASSERT_EQ(objects.size(), 4u);
  // Loaded objects keep the order of creation: point, hide, web, animate.
  const ActionButton* h = AsButton(objects[1]);
  const ActionButton* w = AsButton(objects[2]);
  const ActionButton* a = AsButton(objects[3]);
  ASSERT_TRUE(h != nullptr && w != nullptr && a != nullptr);
  EXPECT_EQ(h->type, kButtonHide);
  EXPECT_EQ(h->flags, 5);
  EXPECT_EQ(h->extra, 7);
  EXPECT_EQ(h->screenRect.left, 30);
  EXPECT_EQ(h->screenRect.top, 40);
  // Compares with the loaded point, not the saved one, so the target must resolve inside the new
  // sketch.
  EXPECT_EQ(ParentAt(*page, h, 0), objects[0]);
  EXPECT_EQ(w->type, kButtonWebLink);
  ASSERT_NE(w->text, nullptr);
  EXPECT_EQ(std::u16string(w->text), u"https://example.org/页面");
  EXPECT_EQ(w->screenRect.left, -20);
  EXPECT_EQ(a->type, kButtonAnimate);
  uint32_t n = 0;
  // The handle is looked up in the loaded page's own heap.
  const uint32_t* words = page->heap.GetBlockData(a->params, &n);
  ASSERT_EQ(n, 8u);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(words[i], 0x01010101u * (i + 1)) << i;
}

TEST_F(ButtonRecordTest, DamagedRecordsGiveAStatus) {
  BuildButtons();
  const std::vector<uint8_t> bytes = SaveSketch();
  const std::vector<Record> blocks =
      WithTag(Records(bytes), kTagClassDataBase + ToIndex(ObjectClass::ActionButton));
  ASSERT_EQ(blocks.size(), 3u);
  struct Case {
    const char* name;
    size_t block;
    size_t offset;  // in the class-data record
    uint32_t value;
    bool word;  // 16-bit value
  };
  // Block 0 is the hide button and block 1 the web link, the one that carries an address.
  const Case cases[] = {
      {"record length past its block", 0, 4, 0x100000, false},
      {"header below the fields", 0, 8, 2, false},
      {"unknown kind", 0, 12, 10, true},
      {"address longer than its record", 1, 24, 0xfff0, true},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so only one value is wrong at a time.
    std::vector<uint8_t> damaged = bytes;
    uint8_t* at = damaged.data() + blocks[c.block].Body() + c.offset;
    // A 16-bit field gets a 16-bit write, which leaves the two bytes after it as saved.
    if (c.word) {
      le::Put16(at, static_cast<uint16_t>(c.value));
    } else {
      le::Put32(at, c.value);
    }
    SketchDocumentPtr document = NewDocument();
    const LoadResult result = Load(damaged, document.get());
    EXPECT_NE(result.status, kStatusOk) << c.name;
    // Whatever was read is whole: the sketch can be walked.
    if (Sketch* page = PageSketch(document, 0)) {
      // BuildButtons made four objects, so a load that stops early may hold fewer but not more.
      EXPECT_LE(ObjectCount(page), 4u) << c.name;
    }
  }
}

}  // namespace
}  // namespace vel::testing
