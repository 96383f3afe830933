// Action buttons: the file record, perform rules, series, run counts,
// toggling, shortcuts and page links, with a recording environment in
// place of the motions, pages and views.
#include "interaction/action_button.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document/file_string.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/paint/flash.h"
#include "engine/services/action_button_services.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_apply.h"
#include "engine/strings/packed_real.h"
#include "fakes/fake_waits.h"
#include "fakes/scoped_service.h"
#include "interaction/action_button_codec.h"
#include "interaction/action_button_environment.h"
#include "interaction/action_button_pages.h"
#include "interaction_fixture.h"

namespace vel::testing {
namespace {

// The code page that records in these tests are written and read with. It can carry the 页 in one
// of the addresses, so that address can be compared after the round trip.
constexpr int32_t kUtf16 = kUtf16CodePageIndex;

// Records which buttons started motions; a started button runs until the
// test ends its motions (release) or the button stops them.
class RecordingEnvironment : public ButtonEnvironment {
 public:
  // Holds one entry per start call, in call order, and the entry is added before the result is
  // known. A refused move is therefore listed here too.
  std::vector<GObj*> started;
  std::vector<GObj*> stopped;
  int32_t ticks = 0;
  // With any other status StartMoveMotions still notes the button but takes no run, so the button
  // does not count as running.
  Status moveResult = kStatusOk;

  // Takes a single run however many pairs are passed, so one ReleaseButtonRun from a test ends the
  // whole move.
  Status StartMoveMotions(Sketch& sketch, GObj* button,
                          const std::vector<std::pair<ObjRef, ObjRef>>&, int32_t, bool) override {
    started.push_back(button);
    if (moveResult == kStatusOk) AcquireButtonRun(sketch, button);
    return moveResult;
  }
  // Takes one run per target and returns that number. A button animating two targets needs two
  // releases before it is idle, and one without targets never starts to run.
  int32_t StartAnimateMotions(Sketch& sketch, GObj* button, const std::vector<ObjRef>& targets,
                              std::vector<uint8_t>*, Status* code) override {
    *code = kStatusOk;
    started.push_back(button);
    for (size_t i = 0; i < targets.size(); ++i) AcquireButtonRun(sketch, button);
    return static_cast<int32_t>(targets.size());
  }
  // Noted once per call, however many runs the button holds. The loop is needed because an animate
  // button holds one run per target, and a single release would leave it running.
  void StopMotionsOfButton(Sketch& sketch, GObj* button) override {
    stopped.push_back(button);
    while (IsButtonRunning(button)) ReleaseButtonRun(sketch, button);
  }
  // The caption is only noted and the label stays as it was, so tests compare this list to learn
  // which text a button would have been given.
  void SetUserCaption(Sketch&, GObj*, const std::u16string& caption) override {
    captions.push_back(caption);
  }
  // Points are the one genus with a name here, and any other genus gets an empty string. The two
  // point names differ, so a test can tell whether the singular or the plural was asked for.
  std::u16string GenusName(int32_t genus, bool plural) override {
    return genus == ToIndex(Genus::Point) ? (plural ? u"点们" : u"点") : u"";
  }
  std::vector<std::u16string> captions;
  // A paused sketch: the tick moves nothing.
  void RunFrameTick(Sketch&) override { ++ticks; }
  // Every page id names the page at pageIndex (none: -1); the sketches
  // the page questions were asked about.
  int32_t PageIndexOfId(Sketch& sketch, uint16_t id) override {
    // Noted before the answer is worked out, so a lookup that finds no page is recorded as well.
    pagesAsked.push_back(&sketch);
    if (!pages.empty()) {
      // The subtraction is done in int, so an id below the first one gives a negative index
      // instead of wrapping. With two pages, 0x101 gives 1, while 0x102 gives 2 and 0x0ff gives
      // -1, and both of those are answered with -1.
      const int32_t index = id - kFirstPageId;
      return index >= 0 && index < static_cast<int32_t>(pages.size()) ? index : -1;
    }
    return pageIndex;
  }
  // With pages listed, the document's pages (ids from kFirstPageId on).
  int32_t PageCount(Sketch&) override {
    // With no pages listed this counts one page, though PageSketchAt has no sketch to give for it
    // and returns null.
    return pages.empty() ? 1 : static_cast<int32_t>(pages.size());
  }
  Sketch* PageSketchAt(Sketch&, int32_t index) override {
    return index >= 0 && index < static_cast<int32_t>(pages.size()) ? pages[index] : nullptr;
  }
  uint16_t PageIdAt(Sketch&, int32_t index) override {
    return index >= 0 && index < static_cast<int32_t>(pages.size())
               ? static_cast<uint16_t>(kFirstPageId + index)
               : 0;
  }
  // Page ids count up from here by index, so the second listed page has the id 0x101.
  static constexpr int32_t kFirstPageId = 0x100;
  std::vector<Sketch*> pages;
  Status FollowPageLink(Sketch& sketch, int32_t, int32_t) override {
    // Shares its list with PageIndexOfId, so a page link that is pressed and found leaves two
    // entries: one for the lookup and one for the jump.
    pagesAsked.push_back(&sketch);
    return kStatusOk;
  }
  // Used only while no pages are listed. The -1 makes every page lookup fail until a test sets an
  // index.
  int32_t pageIndex = -1;
  std::vector<Sketch*> pagesAsked;
};

class CaptionList : public CommandServices {
 public:
  // Copies at most capacity - 1 characters, ends them with 0 and returns the count without the
  // terminator. With capacity 4, the seven characters of 系列^A个动作 are cut to three. Another list or
  // an item out of range leaves an empty string and returns 0. The capacity must be at least 1, as
  // the terminator is written in any case.
  int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity) override {
    // The position of an entry is its item number, so entries must not be reordered, and the bound
    // of 21 below has to follow the size of the table. The ^A and ^B marks are places to fill:
    // 系列^A个动作 turns into 系列2个动作 for a series of two.
    static const std::u16string entries[] = {
        u"隐藏^A",   u"显示^A",       u"动画",     u"动画^A", u"移动^A",      u"移动^A →^B",
        u"滚动",     u"链接",         u"链接到^A", u"^A",     u"http://",     u"系列^A个动作",
        u"系列动作", u"顺序^A个动作", u" 到 ",     u"听到^A", u"听到^A 和^B", u"隐藏",
        u"显示",     u"隐藏(&H)",     u"显示(&S)"};
    out[0] = 0;
    if (list != StringList::ButtonCaption || item < 0 || item >= 21) return 0;
    const std::u16string& s = entries[item];
    const auto n = static_cast<int32_t>(std::min<size_t>(s.size(), capacity - 1));
    std::copy(s.begin(), s.begin() + n, out);
    out[n] = 0;
    return n;
  }
};

class Toggles : public ActionButtonServices {
 public:
  // Hands the call on to the program's own function, so toggling is tested for real. The vel::
  // prefix is needed: without it the name would find this member and call itself without end.
  void SyncDependentHideShowButtons(Sketch& sketch, GObj* obj) override {
    vel::SyncDependentHideShowButtons(sketch, obj);
  }
};

class ActionButtonTest : public InteractionFixture {
 protected:
  // The base set-up runs first, and the services are put in place on top of it. The two scopes are
  // optionals so that they can be opened here and closed in TearDown at a chosen moment, not when
  // the fixture object is built and destroyed.
  void SetUp() override {
    InteractionFixture::SetUp();
    InstallActionButtonClass(ProgramModules());
    ProgramModules().Service<ButtonEnvironment>().Install(&env);
    captionScope.emplace(&captions);
    toggleScope.emplace(&toggles);
    ProgramModules().Hooks<ButtonStringCodec>().Install({&EncodeFileString, &DecodeFileString});
  }
  // Takes things down in the reverse order of SetUp. The schedule is dropped while the sketch
  // pointer is still in use by the fixture, and the scopes close before the base tear-down runs.
  void TearDown() override {
    ForgetButtonSchedule(sketch);
    toggleScope.reset();
    captionScope.reset();
    InteractionFixture::TearDown();
  }
  // Builds a button without a history step. The document counts as having one page unless told
  // otherwise, and creation then turns a page link into a web link, so tests that want a real page
  // link pass false. The linked page id 0x8123 ends up in the state of such a link.
  ActionButton* Make(int32_t type, std::vector<GObj*> targets, bool singlePage = true) {
    ButtonCreateOptions options;
    options.recordUndo = false;
    options.singlePageDocument = singlePage;
    options.linkedPageId = 0x8123;
    ActionButton* b =
        CreateActionButton(makeIn != nullptr ? makeIn : sketch, type, targets, options);
    // An ASSERT cannot be used in a function that returns a value. A failed creation is reported
    // here and the null still goes back to the caller.
    EXPECT_NE(b, nullptr);
    return b;
  }
  // The sketch Make builds in: the fixture's unless a test builds elsewhere.
  Sketch* makeIn = nullptr;
  // Flags and delay are set after creation and so replace the defaults that creation picks from
  // the actions. The delay is in tenths of a second: 5 means half a second.
  ActionButton* Series(std::vector<GObj*> actions, uint16_t flags, uint16_t delay) {
    ActionButton* s = Make(kButtonSeries, std::move(actions));
    s->flags = flags;
    s->word2 = delay;
    return s;
  }
  RecordingEnvironment env;
  CaptionList captions;
  Toggles toggles;
  std::optional<fakes::ScopedService<CommandServices>> captionScope;
  std::optional<fakes::ScopedService<ActionButtonServices>> toggleScope;
};

TEST_F(ActionButtonTest, RecordRoundTripKeepsEveryField) {
  struct Case {
    int32_t type;
    uint16_t flags;
    uint16_t word2;
    int32_t extra;
    const char16_t* address;
  };
  // The cases mix large and small values of each field. The last two use the same kind with
  // different addresses, one with a character outside ASCII and one with an odd number of
  // characters, which puts the padding of the record to the test.
  const Case cases[] = {{kButtonHide, 7, 0, 3, nullptr},
                        {kButtonMove, 2, 1, 0, nullptr},
                        {kButtonSeries, 0x21, 600, 12, nullptr},
                        {kButtonWebLink, 0, 0, 0, u"https://example.org/页"},
                        {kButtonWebLink, 0, 0, 0, u"abc"}};
  for (const Case& c : cases) {
    // Each case starts as a hide button and is then given its kind and fields by hand, so the
    // creation defaults of the other kinds play no part in what is written.
    ActionButton* b = Make(kButtonHide, {Pt(1, 1)});
    b->type = c.type;
    b->flags = c.flags;
    b->word2 = c.word2;
    b->extra = c.extra;
    if (c.address != nullptr) {
      // The text is an array from new[] that ends with 0, and the length is not stored beside it,
      // so the terminator has to be written by hand.
      const std::u16string a(c.address);
      b->text = new char16_t[a.size() + 1];
      std::copy(a.begin(), a.end(), b->text);
      b->text[a.size()] = 0;
    }
    // A negative position shows that the sign survives the 16-bit field: read without a sign, -17
    // would come back as 65519.
    b->screenRect.left = -17;
    b->screenRect.top = 250;
    std::vector<uint8_t> record;
    ASSERT_EQ(WriteButtonRecord(b, kUtf16, false, &record), kStatusOk);
    // The record is padded to whole words. Its first word is the code 0x906 and its second is the
    // size of the entire record, padding included.
    EXPECT_EQ(record.size() % 4, 0u);
    EXPECT_EQ(le::Get32(record.data()), 0x906u);
    EXPECT_EQ(le::Get32(record.data() + 4), record.size());
    ButtonCreation read;
    ASSERT_EQ(ReadButtonRecord(record.data(), static_cast<int32_t>(record.size()), kUtf16, &read),
              kStatusOk);
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.flags, c.flags);
    EXPECT_EQ(read.word2, c.word2);
    EXPECT_EQ(read.extra, c.extra);
    EXPECT_EQ(read.left, -17);
    EXPECT_EQ(read.top, 250);
    EXPECT_EQ(read.text != nullptr ? std::u16string(read.text) : std::u16string(),
              c.address != nullptr ? std::u16string(c.address) : std::u16string());
    // The text read from a record belongs to the caller. Deleting is also right for the cases
    // without an address, since delete[] on null does nothing.
    delete[] read.text;
  }
}

// A page link copied with a page the copy could not name comes back from
// the clipboard linking to no page; a document keeps what it stored.
TEST_F(ActionButtonTest, APageLinkOfNoPageFromTheClipboardLinksToNone) {
  ActionButton* b = Make(kButtonPageLink, {}, false);
  ASSERT_EQ(b->type, kButtonPageLink);
  b->word2 = 0xffff;
  std::vector<uint8_t> record;
  ASSERT_EQ(WriteButtonRecord(b, kUtf16, false, &record), kStatusOk);
  // The same bytes are read twice and only the clipboard mark differs, so the different results
  // can come from nothing else.
  for (const uint32_t clipboard : {1u, 0u}) {
    // Raw bytes stand in for the creation record that the transfer fills. The alignment is
    // required, because the storage is read through a ButtonCreation pointer below.
    alignas(ButtonCreation) uint8_t storage[sizeof(ButtonCreation)];
    TransferContext context(*sketch);
    context.op = kTransferCopy;
    context.source.kind = kEndpointFile;
    context.source.position = record.data();
    context.source.size = static_cast<int32_t>(record.size());
    context.source.clipboardForm = clipboard;
    context.destination.kind = kEndpointCreation;
    context.destination.position = storage;
    context.destination.size = static_cast<int32_t>(sizeof storage);
    // The read goes through the transfer function of the class, not ReadButtonRecord, because the
    // clipboard mark travels in the source endpoint and ReadButtonRecord has no argument for it.
    ASSERT_EQ(GetClass(ObjectClass::ActionButton)->TransferClassData(&context), kStatusOk);
    auto* read = reinterpret_cast<ButtonCreation*>(storage);
    EXPECT_EQ(read->word2, clipboard != 0 ? 0u : 0xffffu);
    delete[] read->text;
  }
}

TEST_F(ActionButtonTest, MalformedRecordsGiveCodesWithoutReadingPastTheEnd) {
  ActionButton* b = Make(kButtonWebLink, {});
  // The text is owned by the button, so the old array is freed before the pointer is replaced.
  delete[] b->text;  // the default address
  b->text = new char16_t[4]{u'a', u'b', u'c', 0};
  std::vector<uint8_t> good;
  ASSERT_EQ(WriteButtonRecord(b, kUtf16, false, &good), kStatusOk);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Status expected;
  };
  std::vector<Case> cases;
  // Eight bytes hold the code word and the record length but end before the header length at
  // offset 8.
  cases.push_back({"shorter than the fields", std::vector<uint8_t>(good.begin(), good.begin() + 8),
                   kStatusMalformed});
  auto longLength = good;
  // Offset 4 holds the length of the whole record. Following 5000 here would lead far beyond the
  // buffer.
  le::Put32(longLength.data() + 4, 5000);
  cases.push_back({"length past the data", longLength, kStatusMalformed});
  auto tinyHeader = good;
  // Offset 8 holds the header length. The three leading words already take 12 bytes, so a header
  // of 4 would make the fields overlap them.
  le::Put32(tinyHeader.data() + 8, 4);
  cases.push_back({"header below 12", tinyHeader, kStatusMalformed});
  // A header so long that adding the fields to it wraps around.
  auto hugeHeader = good;
  // Adding the 12 bytes of fields to 0xfffffff8 in 32 bits gives 4, which looks as if it fits. The
  // check has to compare without that sum.
  le::Put32(hugeHeader.data() + 8, 0xfffffff8u);
  cases.push_back({"header wrapping past the end", hugeHeader, kStatusMalformed});
  auto badType = good;
  // Offset 12 is the first field after the header, the kind. All lengths are still right, so the
  // refusal comes from the kind alone and has its own code.
  le::Put16(badType.data() + 12, 10);
  cases.push_back({"type 10", badType, kStatusUnknownCode});
  // The address claims more bytes than the record holds.
  auto longText = good;
  // Offset 24 follows 12 bytes of header and 12 of fields and holds the byte count of the address.
  // The three characters of abc take six bytes, so a claim of 400 runs past the record.
  le::Put16(longText.data() + 24, 400);
  cases.push_back({"address past the record", longText, kStatusMalformed});
  for (const Case& c : cases) {
    ButtonCreation read;
    EXPECT_EQ(ReadButtonRecord(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), kUtf16, &read),
              c.expected)
        << c.what;
    delete[] read.text;
  }
  // A longer header is read with a warning; its fields start after it.
  std::vector<uint8_t> wide(good.size() + 4, 0);
  // Four zero bytes are left between the old header and the fields, so the fields move from offset
  // 12 to 16. The record length and the header length are then both raised by 4, since either one
  // left alone would make the record malformed.
  std::copy(good.begin(), good.begin() + 12, wide.begin());
  std::copy(good.begin() + 12, good.end(), wide.begin() + 16);
  le::Put32(wide.data() + 4, static_cast<uint32_t>(wide.size()));
  le::Put32(wide.data() + 8, 16);
  ButtonCreation read;
  // The status is not kStatusOk, yet the creation record is filled, so a caller must not treat
  // every other status as a failed read.
  EXPECT_EQ(ReadButtonRecord(wide.data(), static_cast<int32_t>(wide.size()), kUtf16, &read),
            kStatusLongRecord);
  EXPECT_EQ(read.type, kButtonWebLink);
  ASSERT_NE(read.text, nullptr);
  EXPECT_EQ(std::u16string(read.text), u"abc");
  delete[] read.text;
}

TEST_F(ActionButtonTest, OlderFormIsTheBareBlockAndRefusesNewerKinds) {
  ActionButton* b = Make(kButtonScroll, {Pt(5, 5)});
  std::vector<uint8_t> record;
  ASSERT_EQ(WriteButtonRecord(b, kUtf16, true, &record), kStatusOk);
  // The older form has no header and no address. It is just the 12 bytes of fields, which in the
  // current form start at offset 12.
  ASSERT_EQ(record.size(), 12u);
  ButtonCreation read;
  ASSERT_EQ(ReadButtonRecord(record.data(), 12, kUtf16, &read), kStatusOk);
  EXPECT_EQ(read.type, kButtonScroll);
  // Only the kind changes, on a button that was written without trouble a moment ago, so the
  // refusal is about the kind and not about its other fields.
  b->type = kButtonSeries;
  EXPECT_EQ(WriteButtonRecord(b, kUtf16, true, &record), kStatusNotInVersion);
}

TEST_F(ActionButtonTest, CreationDefaults) {
  // One page: a page link has nowhere to go and links to an address.
  EXPECT_EQ(Make(kButtonPageLink, {}, true)->type, kButtonWebLink);
  ActionButton* link = Make(kButtonPageLink, {}, false);
  EXPECT_EQ(link->type, kButtonPageLink);
  // A page link keeps the id of its page in state. This is the value that Make passes in its
  // options.
  EXPECT_EQ(link->state, 0x8123u);
  // A series ending with a page link runs one after another without delay.
  ActionButton* toPage = Series({Make(kButtonHide, {Pt(1, 1)}), link}, 0, 0);
  // The series above went through Series, which overwrites flags and delay, so the defaults are
  // checked on this one, built by Make alone.
  ActionButton* series = Make(kButtonSeries, {Make(kButtonHide, {Pt(1, 1)}), link});
  EXPECT_EQ(series->flags & kSeriesSequential, kSeriesSequential);
  EXPECT_EQ(series->word2, 0);
  // Its last action is a series, not a page link. That the inner series itself ends with a link
  // does not count, so the ordinary defaults apply.
  ActionButton* plain = Make(kButtonSeries, {toPage});
  EXPECT_EQ(plain->flags & kSeriesSequential, 0);
  EXPECT_EQ(plain->word2, kSeriesDefaultDelay);
  EXPECT_EQ(Make(kButtonMove, {Pt(1, 1), Pt(2, 2)})->flags, 1);
  EXPECT_EQ(Make(kButtonHide, {Pt(1, 1)})->flags & kHideShowToggle, kHideShowToggle);
}

TEST_F(ActionButtonTest, NewLinksToAnAddressStartFromTheDefaultAddress) {
  // Both kinds end as a web link because the document has one page, and both must then receive the
  // default address.
  for (int32_t type : {kButtonWebLink, kButtonPageLink}) {
    ActionButton* b = Make(type, {}, true);
    ASSERT_EQ(b->type, kButtonWebLink);
    ASSERT_NE(b->text, nullptr);
    EXPECT_EQ(std::u16string(b->text), u"http://");
  }
  // An address given is kept; a page link of a longer document has none.
  ButtonCreateOptions options;
  options.recordUndo = false;
  options.webAddress = new char16_t[3]{u'a', u'b', 0};
  ActionButton* given = CreateActionButton(sketch, kButtonWebLink, {}, options);
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(std::u16string(given->text), u"ab");
  EXPECT_EQ(Make(kButtonPageLink, {}, false)->text, nullptr);
}

TEST_F(ActionButtonTest, AnimateButtonsAreNamedAfterTheirTargetsKind) {
  // The list is emptied first so that it holds just the names given from here on.
  env.captions.clear();
  Make(kButtonAnimate, {Pt(1, 1)});
  Make(kButtonAnimate, {Pt(1, 1), Pt(2, 2)});
  Make(kButtonAnimate, {Pt(1, 1), Segment(Pt(3, 3), Pt(4, 4))});  // no name for the mix
  // One target takes the singular name and two take the plural, each put in place of ^A in 动画^A.
  // Three buttons leave two captions, as a point together with a segment has no common name.
  EXPECT_EQ(env.captions, (std::vector<std::u16string>{u"动画点", u"动画点们"}));
}

// A Properties sheet that answers as told and notes what it was shown.
class SheetFake : public DialogServices {
 public:
  // The return value tells whether a sheet ran at all, and the answer of the user goes into
  // cancelled. Both are set independently, so a test can report a cancel from a sheet that never
  // ran and check that it is ignored.
  bool RunObjectProperties(Sketch& sketch, GObj* obj, int32_t page, bool* cancelled) override {
    in.push_back(&sketch);
    shown.push_back(obj);
    pages.push_back(page);
    *cancelled = cancel;
    return present;
  }
  bool present = true;
  bool cancel = false;
  std::vector<Sketch*> in;
  std::vector<GObj*> shown;
  std::vector<int32_t> pages;
};

class ButtonSheetTest : public ActionButtonTest {
 protected:
  // Leaves undo recording at its default, unlike Make, because the history step is part of what is
  // tested. There is no null check here, since a cancelled sheet is expected to give null.
  ActionButton* Ask(int32_t type, std::vector<GObj*> targets) {
    ButtonCreateOptions options;
    options.askProperties = true;
    options.singlePageDocument = false;
    return CreateActionButton(sketch, type, targets, options);
  }
  int32_t ObjectCount() const {
    int32_t n = 0;
    // Follows the object list of the sketch through the next handles. It ends when a handle no
    // longer leads to an object.
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      ++n;
    }
    return n;
  }
  SheetFake sheet;
  // Must be declared after sheet, because members are built in that order and this one takes its
  // address. The fake is in place before SetUp runs and stays until the fixture object is
  // destroyed.
  fakes::ScopedService<DialogServices> sheetScope{&sheet};
};

TEST_F(ButtonSheetTest, ACancelledSheetTakesTheButtonAwayAndKeepsTheSelection) {
  GObj* p = Pt(1, 1);
  GObj* q = Pt(2, 2);
  SelectObject(*sketch, p);
  SelectObject(*sketch, q);
  // Counted after the two points exist, so any difference later can only come from the button.
  const int32_t before = ObjectCount();
  sheet.cancel = true;
  EXPECT_EQ(Ask(kButtonHide, {p, q}), nullptr);
  ASSERT_EQ(sheet.shown.size(), 1u);
  EXPECT_EQ(sheet.pages, std::vector<int32_t>{kPropertiesHideShowPage});
  EXPECT_EQ(ObjectCount(), before);
  EXPECT_TRUE(IsSelected(p));
  EXPECT_TRUE(IsSelected(q));
  EXPECT_EQ(sketch->undoCurrent, nullptr);  // nothing to undo
}

TEST_F(ButtonSheetTest, AnAcceptedSheetLeavesTheButtonSelectedAloneWithOneStep) {
  GObj* p = Pt(1, 1);
  SelectObject(*sketch, p);
  ActionButton* b = Ask(kButtonShow, {p});
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(IsSelected(b));
  EXPECT_FALSE(IsSelected(p));
  ASSERT_NE(sketch->undoCurrent, nullptr);
  // True undoes and false redoes, and 0 means that a step was taken. Undoing the creation takes
  // the button out of the sketch's list but leaves the object in place, so the same pointer can be
  // asked again after the redo.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_FALSE(GObj::IsLinked(b));
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_TRUE(GObj::IsLinked(b));
}

TEST_F(ButtonSheetTest, WithoutASheetTheButtonStaysSelected) {
  sheet.present = false;
  sheet.cancel = true;  // not asked: no sheet ran
  ActionButton* b = Ask(kButtonScroll, {Pt(1, 1)});
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(IsSelected(b));
}

TEST_F(ButtonSheetTest, EachKindOpensOnItsPage) {
  // The page numbers are written out, not taken from the constants, so renumbering a page shows up
  // here. Hide and show share a page, and so do the two links and the two sounds.
  const std::pair<int32_t, int32_t> cases[] = {
      {kButtonHide, 7},     {kButtonShow, 7},      {kButtonAnimate, 6},  {kButtonMove, 8},
      {kButtonScroll, 9},   {kButtonPageLink, 10}, {kButtonWebLink, 10}, {kButtonSeries, 11},
      {kButtonSoundOne, 1}, {kButtonSoundTwo, 1}};
  for (const auto& [type, page] : cases) EXPECT_EQ(ButtonPropertiesPage(type), page) << type;
}

TEST_F(ActionButtonTest, HideShowPageSetsTheKindOrTogglesByTheTargets) {
  GObj* p = Pt(1, 1);
  ActionButton* b = Make(kButtonShow, {p});
  ActionButtonPage page;
  LoadActionButtonPage(*sketch, b, &page);
  EXPECT_EQ(page.showChoice, 2);  // new buttons toggle
  page.showChoice = 1;
  page.fade = true;
  StoreActionButtonPage(*sketch, b, page);
  EXPECT_EQ(b->type, kButtonHide);
  // The comparison is exact: choosing a fixed kind clears the toggle flag that new buttons have,
  // and fade alone remains.
  EXPECT_EQ(b->flags, kHideShowAnimate);
  // Toggling again: the kind follows the targets (all hidden: show).
  GObj::SetHidden(*sketch, p, kHiddenByUser, false);
  // The page object is used again with fade still set from above, which is why kHideShowAnimate is
  // among the flags expected after the store.
  page.showChoice = 2;
  page.selectAfterShow = true;
  StoreActionButtonPage(*sketch, b, page);
  EXPECT_EQ(b->type, kButtonShow);
  EXPECT_EQ(b->flags, kHideShowToggle | kHideShowSelect | kHideShowAnimate);
  LoadActionButtonPage(*sketch, b, &page);
  EXPECT_EQ(page.showChoice, 2);
  EXPECT_TRUE(page.selectAfterShow);
}

TEST_F(ActionButtonTest, SeriesPageKeepsItsTimesWithinFiveMinutes) {
  struct Case {
    bool sequential;
    int32_t stopMode;
    double seconds;
    uint16_t flags;
    uint16_t tenths;
  };
  // Times are stored in tenths of a second, rounded and held between 0 and 3000. So 2.04 becomes
  // 20, 0.05 becomes 1, 400 is cut to 3000 and -3 is raised to 0. The stop mode lies in the flag
  // bits from bit 4 up.
  const Case cases[] = {
      {true, 0, 2.04, kSeriesSequential, 20},
      {false, 1, 0.05, kSeriesStopOnFirstEnd << 4, 1},
      {false, 2, 400.0, kSeriesStopAfterDelay << 4, 3000},
      {false, 0, -3.0, 0, 0},
  };
  ActionButton* s = Make(kButtonSeries, {Make(kButtonHide, {Pt(1, 1)}), Make(kButtonScroll, {})});
  for (const Case& c : cases) {
    // A new page per case keeps the other time at its default. Sequential series take the pause
    // and simultaneous ones the duration, but both are stored in word2.
    ActionButtonPage page;
    page.sequential = c.sequential;
    page.stopMode = c.stopMode;
    (c.sequential ? page.pauseSeconds : page.durationSeconds) = c.seconds;
    page.eraseTraces = true;
    StoreActionButtonPage(*sketch, s, page);
    EXPECT_EQ(s->flags, c.flags | kSeriesEraseTraces) << c.seconds;
    EXPECT_EQ(s->word2, c.tenths) << c.seconds;
    ActionButtonPage back;
    LoadActionButtonPage(*sketch, s, &back);
    EXPECT_EQ(back.sequential, c.sequential);
    // The stop mode has a meaning only when the actions run together, so a sequential series reads
    // back 0.
    EXPECT_EQ(back.stopMode, c.sequential ? 0 : c.stopMode);
  }
}

TEST_F(ActionButtonTest, MoveScrollAndAddressPages) {
  ActionButton* move = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  ActionButtonPage page;
  LoadActionButtonPage(*sketch, move, &page);
  EXPECT_EQ(page.speed, 1);
  page.speed = 3;
  page.aimOnce = 1;
  StoreActionButtonPage(*sketch, move, page);
  // A move button keeps its speed in flags and the choice to aim once in word2, so the two
  // settings do not disturb each other.
  EXPECT_EQ(move->flags, kMoveSpeedInstant);
  EXPECT_EQ(move->word2, kMoveOnce);
  ActionButton* scroll = Make(kButtonScroll, {Pt(1, 1)});
  // Starts from an empty page so that the speed and aim set for the move button cannot reach the
  // scroll button.
  page = ActionButtonPage{};
  page.scrollToCentre = 1;
  StoreActionButtonPage(*sketch, scroll, page);
  EXPECT_EQ(scroll->flags, 1);
  // An address typed into a page link makes it a link to the address (the
  // page switches to 超级链接 as it is typed).
  ActionButton* link = Make(kButtonPageLink, {}, false);
  page = ActionButtonPage{};
  page.linkChoice = 1;
  page.address = u"http://a.b/";
  StoreActionButtonPage(*sketch, link, page);
  EXPECT_EQ(link->type, kButtonWebLink);
  EXPECT_EQ(std::u16string(link->text), u"http://a.b/");
}

TEST_F(ActionButtonTest, ToggleHideShowFollowsTheTargets) {
  GObj* p = Pt(10, 10);
  GObj* q = Pt(20, 20);
  ActionButton* b = Make(kButtonHide, {p, q});
  ASSERT_EQ(PerformButtonAction(*sketch, b, nullptr), kStatusOk);
  EXPECT_NE(p->hidden, kShown);
  EXPECT_NE(q->hidden, kShown);
  // After a press the kind names what the next press will do: with both points hidden, the hide
  // button has become a show button.
  EXPECT_EQ(b->type, kButtonShow);
  ASSERT_EQ(PerformButtonAction(*sketch, b, nullptr), kStatusOk);
  EXPECT_EQ(p->hidden, kShown);
  EXPECT_EQ(b->type, kButtonHide);
  // One target hidden by other means: the button still hides.
  GObj::SetHidden(*sketch, p, kHiddenByUser, false);
  // The kind turns to show only when all targets are hidden. Here q is still visible, so the next
  // press hides it too.
  EXPECT_EQ(b->type, kButtonHide);
}

// What each step of a flash saw of one object: the level, whether the
// object was shown and highlighted.
struct FlashStep {
  int32_t level = 0;
  bool shown = false;
  bool highlighted = false;
};
// The flash hook is a plain function and cannot reach the fixture, so the steps are kept in a
// static list. It outlives a single test, and SetUp has to empty it.
std::vector<FlashStep>& FlashSteps() {
  static std::vector<FlashStep> steps;
  return steps;
}
// Returned by reference so that a test can set the watched object. The object belongs to the
// test's sketch, so TearDown clears the pointer before that sketch is gone.
GObj*& FlashWatched() {
  static GObj* watched = nullptr;
  return watched;
}
// Looks at the watched object without a null check, so a test must choose one, as Fading does,
// before it runs anything that may flash.
void RecordFlashStep(TimeValue) {
  const GObj* obj = FlashWatched();
  FlashSteps().push_back(
      {FlashLevel(), obj->hidden == kShown, (obj->displayFlags & kDisplayFlashing) != 0});
}

class HideShowFlashTest : public ActionButtonTest {
 protected:
  void SetUp() override {
    ActionButtonTest::SetUp();
    FlashSteps().clear();
    fakes::TestWaits().flashStep = &RecordFlashStep;
  }
  void TearDown() override {
    FlashWatched() = nullptr;
    ActionButtonTest::TearDown();
  }
  // The assignment replaces the toggle flag that new buttons have, so the button keeps its kind
  // and only fades. The target also becomes the watched object, so the last button made this way
  // decides what is recorded.
  ActionButton* Fading(int32_t type, GObj* target) {
    ActionButton* b = Make(type, {target});
    b->flags = kHideShowAnimate;
    FlashWatched() = target;
    return b;
  }
};

TEST_F(HideShowFlashTest, ShownObjectsAppearOutOfTheHighlight) {
  GObj* p = Pt(10, 10);
  GObj::SetHidden(*sketch, p, kHiddenByUser, false);
  ActionButton* b = Fading(kButtonShow, p);
  ASSERT_EQ(PerformButtonAction(*sketch, b, nullptr), kStatusOk);
  ASSERT_FALSE(FlashSteps().empty());
  // Visible from the first step, the highlight fading from its strongest.
  EXPECT_EQ(FlashSteps().front().level, 20);
  // The highlight weakens while the object is already visible. When the flash is over, the level
  // is back at 0 and the flashing mark is gone from the object.
  EXPECT_LT(FlashSteps().back().level, FlashSteps().front().level);
  for (const FlashStep& step : FlashSteps()) {
    EXPECT_TRUE(step.shown);
    EXPECT_TRUE(step.highlighted);
  }
  EXPECT_EQ(p->hidden, kShown);
  EXPECT_EQ(p->displayFlags & kDisplayFlashing, 0);
  EXPECT_EQ(FlashLevel(), 0);
  // One history step, which hides the object again.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_NE(p->hidden, kShown);
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(p->hidden, kShown);
}

TEST_F(HideShowFlashTest, HiddenObjectsVanishIntoTheHighlight) {
  GObj* p = Pt(10, 10);
  ActionButton* b = Fading(kButtonHide, p);
  ASSERT_EQ(PerformButtonAction(*sketch, b, nullptr), kStatusOk);
  ASSERT_FALSE(FlashSteps().empty());
  // Hiding runs the other way: the level climbs from 1, and the object stays visible during every
  // step. It is hidden only after the flash, otherwise nothing would be seen fading.
  EXPECT_EQ(FlashSteps().front().level, 1);
  EXPECT_GT(FlashSteps().back().level, FlashSteps().front().level);
  for (const FlashStep& step : FlashSteps()) EXPECT_TRUE(step.shown);
  EXPECT_NE(p->hidden, kShown);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(p->hidden, kShown);
}

TEST_F(HideShowFlashTest, NoFlashWithoutTheFlagOrInsideASimultaneousSeries) {
  GObj* p = Pt(10, 10);
  ActionButton* plain = Make(kButtonHide, {p});
  // Clearing all flags removes both the fade and the toggle, so the press simply hides the point.
  plain->flags = 0;
  ASSERT_EQ(PerformButtonAction(*sketch, plain, nullptr), kStatusOk);
  EXPECT_NE(p->hidden, kShown);
  GObj* q = Pt(20, 20);
  ActionButton* fading = Fading(kButtonHide, q);
  // The series is not performed itself. It is only passed as the runner, which is how a button
  // learns whether it runs alone, together with others or in order.
  ActionButton* together = Series({fading}, 0, 0);
  ASSERT_EQ(PerformButtonAction(*sketch, fading, together), kStatusOk);
  EXPECT_NE(q->hidden, kShown);
  // Checked once for both presses above: neither the button without the flag nor the one in a
  // simultaneous series may have left a step.
  EXPECT_TRUE(FlashSteps().empty());
  // One after another, the flash runs.
  GObj* r = Pt(30, 30);
  ActionButton* stepwise = Fading(kButtonHide, r);
  ActionButton* inOrder = Series({stepwise}, kSeriesSequential, 0);
  ASSERT_EQ(PerformButtonAction(*sketch, stepwise, inOrder), kStatusOk);
  EXPECT_FALSE(FlashSteps().empty());
  EXPECT_NE(r->hidden, kShown);
}

// The parameter block an object's row writes for a document of a version
// (0 the current one): the payload after the code word, or the status.
Status WriteParams(Sketch& sketch, GObj* obj, uint32_t version, std::vector<uint8_t>* payload) {
  // The block is written in two passes. The first only measures and leaves the size in the
  // destination, and the second copies into a buffer of exactly that size.
  TransferContext measure(sketch);
  measure.op = kTransferSize;
  measure.source.kind = kEndpointObject;
  measure.source.object = obj->self;
  measure.destination.kind = kEndpointFile;
  // The document version goes to the transfer function in this word, and it decides which form of
  // the block is measured and written.
  measure.destination.callerWord = version;
  const auto transfer = GetConstraint(ConstraintRow::ActionButton)->TransferParams;
  const Status sized = transfer(&measure);
  // A version that cannot hold the block is already refused while measuring, so nothing is
  // allocated and payload stays as it was.
  if (sized != kStatusOk) return sized;
  std::vector<uint8_t> bytes(static_cast<size_t>(measure.destination.size), 0);
  // Copied from the measuring context so that the object and the version are the same in both
  // passes. A different version could need a different size.
  TransferContext fill = measure;
  fill.op = kTransferCopy;
  fill.destination.position = bytes.data();
  fill.destination.size = static_cast<int32_t>(bytes.size());
  const Status s = transfer(&fill);
  payload->assign(bytes.begin() + 4, bytes.end());
  return s;
}

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> words;
  // Reads whole little-endian words, and the condition leaves out a rest of fewer than four bytes
  // instead of reading past the end.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) words.push_back(le::Get32(bytes.data() + i));
  return words;
}

class OlderButtonTest : public ActionButtonTest {
 protected:
  // An animate button read from an older document: its block holds the
  // given words (one per target).
  ActionButton* AnimateWithWords(const std::vector<GObj*>& targets,
                                 const std::vector<uint32_t>& words) {
    HeapHandle parents = 0;
    // The targets are stored as handles and in the order given. That order matters, because the
    // first word belongs to the first target and so on.
    for (GObj* t : targets) sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(t->self));
    HeapHandle params = 0;
    const auto n = static_cast<uint32_t>(words.size());
    EXPECT_EQ(sketch->heap.AllocCounted(n, &params, n), 1);
    uint32_t* w = sketch->heap.GetBlockData(params, nullptr);
    for (uint32_t i = 0; i < n; ++i) w[i] = words[i];
    ButtonCreation record;
    record.type = kButtonAnimate;
    // The object is made from a creation record and a ready block, as when a document is read.
    // This is where the single words are turned into full records.
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::ActionButton), parents, 0,
                                         &record, params, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    return AsButton(obj);
  }
  // Gives back a copy, so the result stays valid when the button's block is changed or replaced
  // later.
  std::vector<uint32_t> Block(const GObj* obj) {
    uint32_t n = 0;
    const uint32_t* w = sketch->heap.GetBlockData(obj->params, &n);
    return std::vector<uint32_t>(w, w + n);
  }
};

TEST_F(ActionButtonTest, AButtonAToolBuildsGoesWhereNewObjectsGo) {
  const auto read = [&](int32_t context) {
    sketch->creationContext = context;
    ButtonCreation record;
    record.type = kButtonScroll;
    record.left = 9000;
    record.top = 9000;
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::ActionButton), 0, 0,
                                         &record, 0, true, false, nullptr);
    // The context belongs to the sketch and would also affect later creations, so it is put back
    // before anything is checked.
    sketch->creationContext = kCreateOrdinary;
    EXPECT_NE(obj, nullptr);
    return obj != nullptr ? obj->screenRect.left : int16_t{-1};
  };
  EXPECT_EQ(read(kCreateReading), 9000);  // read where it was
  EXPECT_NE(read(kCreateTool), 9000);     // built by a tool: placed anew
}

TEST_F(OlderButtonTest, OneWordPerTargetBecomesOneRecordPerTarget) {
  struct Case {
    uint32_t word;
    uint32_t flags;
    double speed;
  };
  // The high digit holds the direction and the once mark and is kept unchanged. The low digits
  // pick the speed: 0 gives 1.0, 1 gives 3.0, 2 gives 5.0, and any other value, such as 7, falls
  // back to 3.0.
  const Case cases[] = {
      {0x00000000u, 0x00000000u, 1.0},  // forward, slow
      {0x10000002u, 0x10000000u, 5.0},  // backward, fast
      {0xA0000001u, 0xA0000000u, 3.0},  // both ways, once
      {0x30000007u, 0x30000000u, 3.0},  // no such speed: medium
  };
  std::vector<GObj*> targets;
  std::vector<uint32_t> words;
  for (const Case& c : cases) {
    targets.push_back(Pt(10.0 * static_cast<double>(targets.size()), 5));
    words.push_back(c.word);
  }
  ActionButton* b = AnimateWithWords(targets, words);
  ASSERT_NE(b, nullptr);
  const std::vector<uint32_t> block = Block(b);
  ASSERT_EQ(block.size(), std::size(cases) * kMotionParamsBytes / 4);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Records lie one after another, so the one for target i starts i record lengths into the
    // block, converted from bytes to words.
    const uint32_t* r = block.data() + i * kMotionParamsBytes / 4;
    EXPECT_EQ(r[0], cases[i].flags) << i;
    EXPECT_EQ(UnpackReal32(r[1]), cases[i].speed) << i;
    // A value of 0.01 has no exact binary form, so it is compared with a tolerance. The other
    // numbers are exact and can be compared directly.
    EXPECT_NEAR(UnpackReal32(r[2]), 0.01, 1e-6) << i;
    EXPECT_EQ(UnpackReal32(r[3]), 0.0) << i;
    EXPECT_EQ(UnpackReal32(r[4]), 100.0) << i;
    for (int k = 5; k < 8; ++k) EXPECT_EQ(r[k], 0u) << i;
  }
}

TEST_F(OlderButtonTest, OlderDocumentsGetOneWordPerPointTargetAndReadItBack) {
  GObj* p = Pt(1, 1);
  GObj* q = Pt(2, 2);
  ActionButton* b = AnimateWithWords({p, q}, {0x10000002u, 0xA0000000u});
  ASSERT_NE(b, nullptr);
  // A custom speed goes to the nearest of 1, 3 and 5.
  uint32_t* w = sketch->heap.GetBlockData(b->params, nullptr);
  // Word 1 of the first record is its speed. From 3.9 the distance to 3 is 0.9 and to 5 it is 1.1,
  // so the older word gets speed code 1 and 0x10000002 comes out as 0x10000001. The second target
  // keeps its speed and its word.
  w[1] = PackReal32(3.9);
  std::vector<uint8_t> payload;
  ASSERT_EQ(WriteParams(*sketch, b, 3, &payload), kStatusOk);
  EXPECT_EQ(Words(payload), (std::vector<uint32_t>{0x10000001u, 0xA0000000u}));
  ActionButton* reread = AnimateWithWords({p, q}, Words(payload));
  ASSERT_NE(reread, nullptr);
  // The older form has room for three speeds only, so the custom 3.9 does not survive the trip and
  // comes back as 3.0.
  EXPECT_EQ(UnpackReal32(Block(reread)[1]), 3.0);
  // Versions 4 on, and the current one, keep the records as they are.
  for (uint32_t version : {4u, 0u}) {
    ASSERT_EQ(WriteParams(*sketch, b, version, &payload), kStatusOk);
    EXPECT_EQ(Words(payload), Block(b)) << version;
  }
}

TEST_F(OlderButtonTest, OlderDocumentsRefuseAnAnimateButtonOfOtherTargets) {
  GObj* p = Pt(1, 1);
  GObj* segment = Segment(Pt(5, 5), Pt(9, 9));
  ActionButton* b = AnimateWithWords({p, segment}, {0, 0});
  ASSERT_NE(b, nullptr);
  std::vector<uint8_t> payload;
  // One target that is not a point is enough to refuse the whole block. Version 4 writes full
  // records and takes the same button.
  EXPECT_EQ(WriteParams(*sketch, b, 3, &payload), kStatusNotInVersion);
  EXPECT_EQ(WriteParams(*sketch, b, 4, &payload), kStatusOk);
}

TEST_F(OlderButtonTest, OlderDocumentsMovePointsOnlyAndTheTargetsComeBack) {
  GObj* p = Pt(1, 1);
  GObj* p2 = Pt(2, 2);
  GObj* s1 = Segment(Pt(5, 5), Pt(9, 9));
  GObj* s2 = Segment(Pt(6, 5), Pt(9, 8));
  // The targets of a move button form pairs, each moving object followed by its goal. This one has
  // a pair of segments and then a pair of points.
  ActionButton* mixed = Make(kButtonMove, {s1, s2, p, p2});
  ActionButton* points = Make(kButtonMove, {p, p2});
  ActionButton* none = Make(kButtonMove, {s1, s2});
  ASSERT_TRUE(mixed != nullptr && points != nullptr && none != nullptr);
  // Called with the version before an older document is written and with 0 afterwards. The first
  // call may cut the target list, and the second one must follow to bring the full list back.
  const auto prepare = GetClass(ObjectClass::ActionButton)->PrepareLegacyWrite;
  ASSERT_NE(prepare, nullptr);

  EXPECT_EQ(prepare(*sketch, mixed, 4), 5);  // part written
  // Only the pair of points is left while the older document is written. The removed pair is held
  // aside until the call with 0.
  EXPECT_EQ(ButtonTargets(*sketch, mixed), (std::vector<GObj*>{p, p2}));
  EXPECT_EQ(prepare(*sketch, mixed, 0), kStatusOk);
  EXPECT_EQ(ButtonTargets(*sketch, mixed), (std::vector<GObj*>{s1, s2, p, p2}));

  // No pair would remain, so the button is refused and its targets are left alone.
  EXPECT_EQ(prepare(*sketch, none, 4), kStatusNotInVersion);
  EXPECT_EQ(ButtonTargets(*sketch, none), (std::vector<GObj*>{s1, s2}));
  EXPECT_EQ(prepare(*sketch, points, 4), kStatusOk);
  EXPECT_EQ(prepare(*sketch, mixed, 5), kStatusOk);  // version 5 knows every target
  EXPECT_EQ(ButtonTargets(*sketch, mixed).size(), 4u);
  // A call with 0 must do no harm to buttons whose targets were never cut or are already restored.
  for (GObj* b :
       {static_cast<GObj*>(mixed), static_cast<GObj*>(points), static_cast<GObj*>(none)}) {
    EXPECT_EQ(prepare(*sketch, b, 0), kStatusOk);  // nothing held: nothing changes
  }
  EXPECT_EQ(ButtonTargets(*sketch, mixed).size(), 4u);
}

TEST_F(ActionButtonTest, UserCaptionsKeepAllButTheirHideShowWord) {
  struct Case {
    std::u16string caption;
    std::u16string expected;  // empty: left as it is
  };
  // Only a hide word at the start is exchanged, in its plain form or with its menu key, and the
  // rest of the caption stays. A lone 藏 is just part of the word and does not count.
  const Case cases[] = {
      {u"Press me", u""}, {u"隐藏 A", u"显示 A"}, {u"隐藏(&H) A", u"显示(&S) A"}, {u"藏", u""}};
  for (const Case& c : cases) {
    ActionButton* b = Make(kButtonHide, {Pt(1, 1)});
    std::u16string text = c.caption;
    b->label.level = 7;
    b->label.text = text.data();  // not owned: length 0
    env.captions.clear();
    SetHideShowButtonMode(*sketch, kButtonShow, b);
    EXPECT_EQ(b->type, kButtonShow);
    if (c.expected.empty()) {
      EXPECT_TRUE(env.captions.empty());
    } else {
      EXPECT_EQ(env.captions, (std::vector<std::u16string>{c.expected}));
    }
    // The text lives in a local string that ends with this pass of the loop. The pointer is
    // cleared so that nothing later reads or frees it.
    b->label.text = nullptr;
  }
}

TEST_F(ActionButtonTest, PressingARunningAnimateButtonStopsIt) {
  ActionButton* b = Make(kButtonAnimate, {Pt(1, 1)});
  ASSERT_EQ(PerformButtonAction(*sketch, b, nullptr), kStatusOk);
  EXPECT_TRUE(IsButtonRunning(b));
  ASSERT_EQ(PerformButtonAction(*sketch, b, nullptr), kStatusOk);
  EXPECT_FALSE(IsButtonRunning(b));
  // One start and one stop: the second press ended the run and did not begin another.
  EXPECT_EQ(env.started.size(), 1u);
  EXPECT_EQ(env.stopped.size(), 1u);
}

TEST_F(ActionButtonTest, SequentialSeriesRunsActionsInOrderWaitingForEach) {
  ActionButton* m1 = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  ActionButton* m2 = Make(kButtonMove, {Pt(3, 3), Pt(4, 4)});
  ActionButton* m3 = Make(kButtonMove, {Pt(5, 5), Pt(6, 6)});
  ActionButton* s = Series({m1, m2, m3}, kSeriesSequential, 0);
  ASSERT_EQ(PerformButtonAction(*sketch, s, nullptr), kStatusOk);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1}));
  EXPECT_TRUE(IsButtonRunning(s));
  // While it runs, an action holds the handle of the series that started it. That is how the end
  // of its motion finds the way back to the series.
  EXPECT_EQ(m1->runner, s->self);
  // m1's motion ends: the next action is due at once, on the next poll.
  ReleaseButtonRun(*sketch, m1);
  // Ending a motion only makes the next action due. It is PollActionButtons that starts it, so
  // nothing new has begun yet.
  EXPECT_EQ(env.started.size(), 1u);
  PollActionButtons(sketch);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1, m2}));
  ReleaseButtonRun(*sketch, m2);
  PollActionButtons(sketch);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1, m2, m3}));
  EXPECT_TRUE(IsButtonRunning(s));
  ReleaseButtonRun(*sketch, m3);
  // After the last action no poll is needed: its release ends the series as well and leaves
  // nothing scheduled.
  EXPECT_FALSE(IsButtonRunning(s));
  EXPECT_EQ(PollActionButtons(sketch), 0);
}

// Turning a running series from one-after-another to all-at-once (or
// back) on its page stops it first; a change of anything else does not.
TEST_F(ActionButtonTest, ChangingHowARunningSeriesRunsStopsItFirst) {
  ActionButton* m1 = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  ActionButton* m2 = Make(kButtonMove, {Pt(3, 3), Pt(4, 4)});
  ActionButton* s = Series({m1, m2}, kSeriesSequential, 0);
  ASSERT_EQ(PerformButtonAction(*sketch, s, nullptr), kStatusOk);
  ASSERT_TRUE(IsButtonRunning(s));
  ActionButtonPage page;
  // The page is loaded first because a store writes all settings at once. Only the fields changed
  // below then differ from those of the running series.
  LoadActionButtonPage(*sketch, s, &page);
  ASSERT_TRUE(page.sequential);
  page.eraseTraces = true;
  StoreActionButtonPage(*sketch, s, page);
  EXPECT_TRUE(IsButtonRunning(s)) << "the order stayed";
  page.sequential = false;
  StoreActionButtonPage(*sketch, s, page);
  EXPECT_FALSE(IsButtonRunning(s));
  EXPECT_EQ(s->flags & kSeriesSequential, 0);
}

// A series runs in the sketch that holds it, beside the fixture's: its
// actions, its timed list and its end are that sketch's.
TEST_F(ActionButtonTest, ASeriesRunsInItsOwnSketchBesideTheCurrentOne) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ActionButton* m1 = nullptr;
  ActionButton* m2 = nullptr;
  ActionButton* s = nullptr;
  // Make builds in this sketch until the pointer is cleared again. The points must come from the
  // same sketch, so they are made with it named.
  makeIn = other;
  m1 = Make(kButtonMove, {Pt(*other, 1, 1), Pt(*other, 2, 2)});
  m2 = Make(kButtonMove, {Pt(*other, 3, 3), Pt(*other, 4, 4)});
  s = Series({m1, m2}, kSeriesSequential, 0);
  makeIn = nullptr;
  ASSERT_EQ(PerformButtonAction(*other, s, nullptr), kStatusOk);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1}));
  ReleaseButtonRun(*other, m1);
  EXPECT_EQ(PollActionButtons(sketch), 0) << "nothing is due in the fixture's sketch";
  PollActionButtons(other);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1, m2}));
  ReleaseButtonRun(*other, m2);
  EXPECT_FALSE(IsButtonRunning(s));
  EXPECT_EQ(PollActionButtons(other), 0);
  // Destroyed only after its series has ended and the last poll found nothing due, so no schedule
  // still refers to its buttons.
  DestroySketch(other);
}

// A page link follows the pages of the document its own sketch belongs to,
// not the fixture sketch's.
TEST_F(ActionButtonTest, APageLinkAsksAboutThePagesOfItsOwnSketch) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ActionButton* link = nullptr;
  makeIn = other;
  link = Make(kButtonPageLink, {}, false);
  makeIn = nullptr;
  // No pages are listed, so every id is answered with this index and the link finds its page.
  env.pageIndex = 0;
  env.pagesAsked.clear();
  ASSERT_EQ(PerformButtonAction(*other, link, nullptr), kStatusOk);
  // The first entry is the lookup of the page id and the second the jump. Both have to name the
  // sketch that holds the link.
  EXPECT_EQ(env.pagesAsked, (std::vector<Sketch*>{other, other}));
  DestroySketch(other);
}

TEST_F(ActionButtonTest, AnAnimationBlockTooShortForItsTargetsLoadsNothing) {
  ActionButton* b = Make(kButtonAnimate, {Pt(1, 1), Pt(2, 2)});
  uint32_t words = 0;
  sketch->heap.GetBlockData(b->params, &words);
  ASSERT_EQ(words * 4, 2 * kMotionParamsSize);
  // Looks up the block through the button on each call, so it also sees the contents after the
  // block has been replaced.
  const auto contents = [&] {
    uint32_t n = 0;
    const uint32_t* w = sketch->heap.GetBlockData(b->params, &n);
    return std::vector<uint32_t>(w, w + n);
  };
  // OK without a change puts back an identical copy.
  AnimationPageData page;
  ASSERT_TRUE(LoadAnimationPage(*sketch, b, &page));
  EXPECT_EQ(page.targets.size(), 2u);
  const std::vector<uint32_t> before = contents();
  ASSERT_TRUE(StoreAnimationPage(*sketch, b, page));
  EXPECT_EQ(contents(), before);
  // One record for two targets, as a damaged document may give.
  HeapHandle shorter = 0;
  const uint32_t half = static_cast<uint32_t>(kMotionParamsSize / 4);
  ASSERT_NE(sketch->heap.AllocCounted(half, &shorter, half), 0);
  // The old block is freed before its handle is overwritten, as nothing else here could free it
  // later. The shorter block then belongs to the button.
  sketch->heap.Free(&b->params);
  b->params = shorter;
  const std::vector<uint32_t> damaged = contents();
  EXPECT_FALSE(LoadAnimationPage(*sketch, b, &page));
  // The page still held two targets from the first load, so an empty list shows that the failed
  // load cleared it. The damaged block itself stays as it was.
  EXPECT_TRUE(page.targets.empty());
  EXPECT_EQ(contents(), damaged);
}

TEST(LinkTargetNumberTest, TheChosenButtonKeepsItsNumberOrTakesAFreshOne) {
  // A number of 0 means that the button has none yet. With 2 and 5 in use a fresh number is 6,
  // while a button that already has 2 keeps it. With 65535 and 1 in use, 2 is the lowest one free.
  const struct {
    std::vector<int32_t> numbers;
    size_t chosen;
    uint16_t number;
  } cases[] = {
      {{2, 5, 0}, 2, 6},
      {{2, 5, 0}, 0, 2},
      {{0}, 0, 1},
      {{0, 0}, 1, 1},
      // Largest + 1 would pass 65535: the lowest unused number instead.
      {{65535, 1, 0}, 2, 2},
      {{65535, 0}, 1, 1},
  };
  for (const auto& c : cases) {
    // Sized in full before any address is taken. Growing the vector later could move the records
    // and leave the pointers in buttons dangling.
    std::vector<ActionButton> records(c.numbers.size());
    std::vector<GObj*> buttons;
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].classIndex = ToIndex(ObjectClass::ActionButton);
      records[i].extra = c.numbers[i];
      buttons.push_back(&records[i]);
    }
    EXPECT_EQ(NumberLinkTarget(buttons, c.chosen), c.number) << c.chosen;
    EXPECT_EQ(records[c.chosen].extra, c.number);
  }
}

TEST_F(ActionButtonTest, APageLinkAimsAtAnotherPagesButtonAndNumbersIt) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  // The fixture's sketch becomes page 0 with id 0x100 and the other one page 1 with id 0x101.
  env.pages = {sketch, other};
  makeIn = other;
  ActionButton* hide = Make(kButtonHide, {Pt(*other, 1, 1)});
  ActionButton* otherLink = Make(kButtonWebLink, {}, false);
  ActionButton* move = Make(kButtonMove, {Pt(*other, 1, 1), Pt(*other, 2, 2)});
  ActionButton* scroll = Make(kButtonScroll, {Pt(*other, 3, 3)});
  makeIn = nullptr;
  hide->extra = 2;
  otherLink->extra = 9;  // links are no targets: their numbers do not count
  move->extra = 5;
  scroll->extra = 0;
  EXPECT_EQ(LinkTargetButtons(*other), (std::vector<GObj*>{hide, move, scroll}));
  ActionButton* link = Make(kButtonPageLink, {}, false);
  link->state = 0x7777;  // a page the document no longer has
  ActionButtonPage page;
  LoadActionButtonPage(*sketch, link, &page);
  EXPECT_EQ(page.linkChoice, 0);
  // Page choices count from 1, and 0 means that none is chosen. An id that names no page of the
  // document gives 0.
  EXPECT_EQ(page.targetPage, 0);
  EXPECT_EQ(page.address, u"http://");
  // Choice 2 is the page at index 1, hence the id 0x101 below. Buttons count from 1 as well and
  // leave out links, so choice 3 is the scroll button.
  page.targetPage = 2;
  page.targetButton = 3;
  StoreActionButtonPage(*sketch, link, page);
  EXPECT_EQ(link->type, kButtonPageLink);
  EXPECT_EQ(link->state, 0x101u);
  // The scroll button had no number, so it takes one more than the largest, 5. The same number is
  // stored in the link and in the button, which ties the two together. Had the 9 of the web link
  // counted, it would be 10.
  EXPECT_EQ(link->word2, 6);
  EXPECT_EQ(scroll->extra, 6);
  // The default address is never stored.
  EXPECT_EQ(link->text, nullptr);
  ActionButtonPage back;
  LoadActionButtonPage(*sketch, link, &back);
  EXPECT_EQ(back.targetPage, 2);
  EXPECT_EQ(back.targetButton, 3);
  // Its own page is no target.
  link->state = 0x100;
  LoadActionButtonPage(*sketch, link, &back);
  EXPECT_EQ(back.targetPage, 0);
  EXPECT_EQ(back.targetButton, 0);
  // The list is cleared before the sketch is destroyed, so the environment cannot hand out a
  // pointer to it during tear-down.
  env.pages.clear();
  DestroySketch(other);
}

TEST_F(ActionButtonTest, SequentialSeriesOfInstantActionsEndsAtOnce) {
  GObj* p = Pt(1, 1);
  ActionButton* hide = Make(kButtonHide, {p});
  ActionButton* show = Make(kButtonShow, {p});
  // Without the toggle flag each button keeps its kind. Otherwise hiding the point could change
  // what the second button does.
  show->flags = 0;
  hide->flags = 0;
  ActionButton* s = Series({hide, show}, kSeriesSequential, 0);
  ASSERT_EQ(PerformButtonAction(*sketch, s, nullptr), kStatusOk);
  // Hide ran first and show last, so the point is visible again. Actions that leave nothing
  // running follow one another within a single press, without a poll.
  EXPECT_EQ(p->hidden, kShown);
  EXPECT_FALSE(IsButtonRunning(s));
  EXPECT_EQ(PollActionButtons(sketch), 0);
}

TEST_F(ActionButtonTest, SimultaneousSeriesStopsEverythingWhenTheFirstEnds) {
  ActionButton* m1 = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  ActionButton* m2 = Make(kButtonMove, {Pt(3, 3), Pt(4, 4)});
  ActionButton* s = Series({m1, m2}, static_cast<uint16_t>(kSeriesStopOnFirstEnd << 4), 0);
  ASSERT_EQ(PerformButtonAction(*sketch, s, nullptr), kStatusOk);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1, m2}));
  // A simultaneous series holds one run for each action that is still going.
  EXPECT_EQ(s->runCount, 2);
  ReleaseButtonRun(*sketch, m1);
  EXPECT_FALSE(IsButtonRunning(m2));
  EXPECT_FALSE(IsButtonRunning(s));
  // Only m2 is listed as stopped, because m1 ended by itself and needs no stop.
  EXPECT_EQ(env.stopped, (std::vector<GObj*>{m2}));
}

TEST_F(ActionButtonTest, PressingARunningSeriesStopsItsActions) {
  ActionButton* m1 = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  ActionButton* m2 = Make(kButtonMove, {Pt(3, 3), Pt(4, 4)});
  ActionButton* s = Series({m1, m2}, kSeriesSequential, 5);
  PerformButtonAction(*sketch, s, nullptr);
  ASSERT_TRUE(IsButtonRunning(m1));
  PerformButtonAction(*sketch, s, nullptr);
  EXPECT_FALSE(IsButtonRunning(m1));
  EXPECT_FALSE(IsButtonRunning(s));
  // Stopping the series must also keep the end of m1 from making the next action due. Otherwise m2
  // would start on a later poll, although the user stopped the series.
  EXPECT_EQ(PollActionButtons(sketch), 0);
  EXPECT_EQ(env.started, (std::vector<GObj*>{m1}));
}

TEST_F(ActionButtonTest, InstantMoveOnAPausedSketchDoesNotHoldTheSeriesForever) {
  ActionButton* m = Make(kButtonMove, {Pt(1, 1), Pt(2, 2)});
  m->flags = kMoveSpeedInstant;
  ActionButton* s = Series({m}, 0, 0);
  ASSERT_EQ(PerformButtonAction(*sketch, s, nullptr), kStatusOk);
  // The fake tick moves nothing and never ends the motion, so waiting for the move to finish would
  // go on forever. The press may try a few ticks but has to give up after a bounded number.
  EXPECT_GT(env.ticks, 0);
  EXPECT_LE(env.ticks, 8);
}

TEST_F(ActionButtonTest, LinksRefuseToRunInsideSeriesWhereTheyCannot) {
  ActionButton* web = Make(kButtonWebLink, {});
  ActionButton* page = Make(kButtonPageLink, {}, false);
  ActionButton* hide = Make(kButtonHide, {Pt(1, 1)});
  // A web link is refused even as the last action of a sequential series. A page link has its own
  // code, 149, and is refused when other actions follow it or run beside it.
  EXPECT_EQ(PerformButtonAction(*sketch, web, Series({web}, kSeriesSequential, 0)), 150);
  EXPECT_EQ(PerformButtonAction(*sketch, page, Series({page, hide}, kSeriesSequential, 0)), 149);
  EXPECT_EQ(PerformButtonAction(*sketch, page, Series({hide, page}, 0, 0)), 149);
  // Last of a sequential series: the page is looked up (gone here).
  EXPECT_EQ(PerformButtonAction(*sketch, page, Series({hide, page}, kSeriesSequential, 0)), 400);
  EXPECT_EQ(PerformButtonAction(*sketch, web, nullptr), 403);
}

TEST_F(ActionButtonTest, ShortcutPrefersTheExactCase) {
  GObj* p = Pt(1, 1);
  GObj* q = Pt(2, 2);
  ActionButton* upper = Make(kButtonHide, {p});
  ASSERT_TRUE(SetButtonShortcutKey(u'A', upper));
  // A key that is refused must leave the earlier one in place: the press below still finds the
  // button through A.
  EXPECT_FALSE(SetButtonShortcutKey(u'+', upper));
  // Only the capital exists: the small letter presses it.
  EXPECT_TRUE(PerformShortcutKey(*sketch, u'a'));
  EXPECT_NE(p->hidden, kShown);
  ActionButton* lower = Make(kButtonHide, {q});
  SetButtonShortcutKey(u'a', lower);
  // The first press hid p, so it is shown again here. If it is still visible after the next press,
  // the button with the capital letter was not the one pressed.
  GObj::SetHidden(*sketch, p, kShown, false);
  EXPECT_TRUE(PerformShortcutKey(*sketch, u'a'));
  EXPECT_NE(q->hidden, kShown);
  EXPECT_EQ(p->hidden, kShown);
  EXPECT_FALSE(PerformShortcutKey(*sketch, u'z'));
}

TEST_F(ActionButtonTest, PageLinksBecomeIndexesAndComeBack) {
  ActionButton* link = Make(kButtonPageLink, {}, false);
  link->state = 0x8003;
  // The two lookups are the reverse of each other and know a single page, with id 0x8003 at index
  // 2.
  const auto indexOf = [](uint16_t id, void*) { return id == 0x8003 ? 2 : -1; };
  const auto idAt = [](int32_t index, void*) -> uint16_t { return index == 2 ? 0x8003 : 0; };
  // With true, the page id in state is turned into an index kept in flags. With false, the index
  // in flags is turned back into an id in state.
  RemapButtonPageLinks(sketch, true, indexOf, idAt, nullptr);
  EXPECT_EQ(link->flags, 2);
  // Cleared so that the id found afterwards can only come from the index in flags.
  link->state = 0;
  RemapButtonPageLinks(sketch, false, indexOf, idAt, nullptr);
  EXPECT_EQ(link->state, 0x8003u);
  // An unknown id keeps the old number.
  link->state = 0x8999;
  // The lookup gives -1 for this id, and flags must keep the 2 from before instead of taking the
  // -1.
  RemapButtonPageLinks(sketch, true, indexOf, idAt, nullptr);
  EXPECT_EQ(link->flags, 2);
  // Again from cleared flags: the sketch handed over is the one remapped.
  link->state = 0x8003;
  link->flags = 0;
  RemapButtonPageLinks(sketch, true, indexOf, idAt, nullptr);
  EXPECT_EQ(link->flags, 2);
}

TEST_F(ActionButtonTest, DefaultCaptions) {
  GObj* p = Pt(1, 1);
  int32_t level = 0;
  EXPECT_EQ(ActionButtonDefaultCaption(*sketch, Make(kButtonScroll, {p}), 256, &level), u"滚动");
  EXPECT_EQ(level, 4);
  // The number of actions replaces ^A, and the order of running decides between the words 系列 and
  // 顺序.
  ActionButton* s = Series({Make(kButtonScroll, {p}), Make(kButtonScroll, {p})}, 0, 0);
  EXPECT_EQ(ActionButtonDefaultCaption(*sketch, s, 256, &level), u"系列2个动作");
  EXPECT_EQ(level, 6);
  s->flags = kSeriesSequential;
  EXPECT_EQ(ActionButtonDefaultCaption(*sketch, s, 256, &level), u"顺序2个动作");
  ActionButton* web = Make(kButtonWebLink, {});
  delete[] web->text;  // the default address
  web->text = new char16_t[6]{u'h', u't', u't', u'p', u':', 0};
  EXPECT_EQ(ActionButtonDefaultCaption(*sketch, web, 256, &level), u"http:");
  // The address has five characters and does not fit a limit of 4. The plain word for a link is
  // used then, not a shortened address.
  EXPECT_EQ(ActionButtonDefaultCaption(*sketch, web, 4, &level), u"链接");
}

TEST_F(ActionButtonTest, FaceLayoutAndHitTest) {
  ActionButton* b = Make(kButtonScroll, {Pt(1, 1)});
  b->screenRect = ShortRect{100, 50, 100, 50};
  // The rectangle starts with no extent, so its right and bottom edges below come from the layout
  // alone.
  LayoutButtonFace(b, 40, 12);
  // Metrics: strip 5, insets 3 and 1, offset 0, extra and margins 1.
  EXPECT_EQ(b->faceRight, 40 + 6 + 5 + 1);
  // The height is the text height 12 plus an inset of 1 above and below. The width of 52 is the
  // text width 40, two insets of 3, the strip of 5 and 1 extra.
  EXPECT_EQ(b->faceBottom, 1 + 1 + 12);
  EXPECT_EQ(b->screenRect.right, 100 + 52 + 1);
  EXPECT_EQ(b->screenRect.bottom, 50 + 14 + 1);
  // The face begins right of the strip, so x = 105 is the first column that counts and 104 still
  // lies on the strip. The right edge at 153 is already outside, which makes 152 the last column.
  EXPECT_TRUE(HitTestButtonFace(b, At(105, 51)));
  EXPECT_TRUE(HitTestButtonFace(b, At(152, 64)));
  EXPECT_FALSE(HitTestButtonFace(b, At(104, 55)));
  EXPECT_FALSE(HitTestButtonFace(b, At(153, 55)));
}

}  // namespace
}  // namespace vel::testing
