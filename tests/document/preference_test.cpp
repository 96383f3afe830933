/*
 * Checks the program's settings from their defaults to the saved file, with a fake desktop
 * supplying the window colour, resolution and fonts. Defaults are filled in first, values are then
 * clamped and derived ones updated, and the result is written as tagged records. A settings file
 * must begin with record 20001. Reading changes only what the records name, so what the target
 * held before stays where a record is absent or ignored. The last tests run the same path through
 * the engine's start and shutdown.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "document/document_environment.h"
#include "document/document_services_impl.h"
#include "document/file_io.h"
#include "document/preference_file.h"
#include "document/preference_records.h"
#include "document/preferences.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/strings/font_styles.h"
#include "fakes/scoped_service.h"
#include "fakes/stand_in_files.h"
#include "stream_test_support.h"

namespace vel {
namespace {

using testing_support::Bytes;
using testing_support::Concat;
using testing_support::Record;
using testing_support::ScratchFolder;

// A desktop with a dark window colour, 120 pixels per inch and a small
// font table.
class FakeEnvironment : public DocumentEnvironment {
 public:
  int32_t DesktopPixelsPerInch() override { return dpi; }
  uint32_t SystemWindowColor() override { return window; }
  // The word is 100 plus the font number, so a test can tell from a written record which font was
  // asked for. An unknown font gives false and leaves both outputs as they were.
  bool FontFaceName(int32_t font, std::string* name, uint16_t* word) override {
    auto it = fonts.find(font);
    if (it == fonts.end()) return false;
    *name = it->second;
    *word = static_cast<uint16_t>(100 + font);
    return true;
  }
  // Compares names without regard to case and takes exactly the given length, so the name need not
  // end in a zero. A name that is not in the table gives font 1.
  int16_t LookupFileFont(const char* name, size_t length) override {
    const std::string wanted(name, length);
    for (const auto& [font, face] : fonts) {
      if (strcasecmp(face.c_str(), wanted.c_str()) == 0) return static_cast<int16_t>(font);
    }
    return 1;
  }
  int32_t dpi = 120;
  uint32_t window = PreferenceRgb(20, 30, 40);
  std::map<int32_t, std::string> fonts = {{1, "Arial"}, {2, "Times New Roman"}, {3, "宋体"}};

 private:
  // As the last member it is built once the values above are ready, and it is destroyed before
  // them.
  fakes::ScopedService<DocumentEnvironment> inPlace_{this};
};

// Low byte first, as the records store numbers: 0x0203 becomes {3, 2}. Bits above the sixteenth
// are dropped.
Bytes U16(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
Bytes U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

class PreferenceTest : public testing_support::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    // The defaults ask the desktop for its colour and resolution. The fake is a member of the
    // fixture, so it already exists at this point.
    Preferences::SetDefaults(&prefs, true);
  }
  void TearDown() override {
    // The path is a program-wide setting and would otherwise still point into this test's scratch
    // folder afterwards.
    SetPreferenceFilePath(u"");
    StreamTest::TearDown();
  }
  // Writes a file of records (each padded as a file stream pads) and reads it.
  Status ReadFile(std::initializer_list<Bytes> records) {
    Bytes file;
    for (const Bytes& r : records) {
      file.insert(file.end(), r.begin(), r.end());
      // The padding byte is not part of the record's length. Without it, every record after one of
      // odd length would be read from the wrong place.
      if (r.size() % 2 != 0) file.push_back(0);
    }
    testing_support::WriteBytes(folder.File("prefs.dat"), file);
    return ReadPreferenceFile(path().c_str(), &prefs);
  }
  std::u16string path() const { return folder.WideFile("prefs.dat"); }
  // The tags of the records on a memory stream, in order.
  static std::vector<uint32_t> Tags(StreamHandle h) {
    std::vector<uint32_t> tags;
    EXPECT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
    uint32_t tag = 0, length = 0;
    const uint8_t* body = nullptr;
    while (ReadRecord(h, &tag, &length, &body) == kStatusOk) tags.push_back(tag);
    return tags;
  }

  // Declared before prefs, so the fake desktop also outlives the settings that were filled from
  // it.
  FakeEnvironment environment;
  ScratchFolder folder;
  Preferences prefs;
};

using PreferenceDefaults = PreferenceTest;
using PreferenceRecords = PreferenceTest;
using PreferenceFile = PreferenceTest;
using PreferenceServicesTest = PreferenceTest;

TEST_F(PreferenceDefaults, FillEveryFieldFromTheTablesAndTheDesktop) {
  const DocumentPreferences& d = prefs.doc;
  EXPECT_EQ(d.autoLabelMeasured, 1);
  EXPECT_EQ(d.autoLabelPoints, 0);
  EXPECT_EQ(d.showTextToolbar, 1);
  EXPECT_EQ(d.italicLabels, 1);
  EXPECT_EQ(d.functionsYEquals, 0);
  EXPECT_EQ(d.parameterEditBox, 1);
  EXPECT_EQ(d.textStyleBecomesDefault, 1);
  for (int32_t i = 0; i < kTextCategoryCount; ++i) {
    // The expected style comes from the same font style table and not from numbers written here,
    // so the test checks that each kind gets its own entry.
    TextStyle style;
    GetFontStyle(&style, i);
    EXPECT_EQ(d.textStyles[static_cast<size_t>(i)], style) << i;
  }
  // Slot 7 is the fake window colour, and slots 9 and 11 hold the colour that contrasts with it,
  // which is white on this dark window. The other slots are fixed.
  const uint32_t white = PreferenceRgb(255, 255, 255);
  const std::array<uint32_t, kColorSlotCount> colors = {
      PreferenceRgb(255, 0, 0),     PreferenceRgb(0, 0, 128),
      PreferenceRgb(0, 128, 0),     PreferenceRgb(138, 102, 217),
      PreferenceRgb(128, 0, 128),   PreferenceRgb(128, 0, 0),
      PreferenceRgb(255, 0, 255),   PreferenceRgb(20, 30, 40),
      PreferenceRgb(192, 192, 192), white,
      PreferenceRgb(255, 128, 0),   white,
      PreferenceRgb(96, 96, 96),    PreferenceRgb(64, 64, 64),
      PreferenceRgb(255, 0, 0)};
  EXPECT_EQ(d.colors, colors);
  EXPECT_EQ(d.fadeTime, 0);
  EXPECT_EQ(d.precision, (std::array<int32_t, 3>{2, 2, 2}));
  EXPECT_EQ(d.distanceUnit, 1);
  EXPECT_EQ(d.angleUnit, 1);
  EXPECT_EQ(prefs.adaptiveFrameTiming, 1);
  EXPECT_DOUBLE_EQ(prefs.motionSpeed, 1.188);
  EXPECT_EQ(prefs.locusSamples, 500);
  EXPECT_EQ(prefs.plotSamples, 750);
  EXPECT_EQ(prefs.maxLocusSamples, 250000);
  EXPECT_EQ(prefs.maxIterationSamples, 100000);
  EXPECT_EQ(prefs.selectability, 2);
  EXPECT_EQ(prefs.markerInk, 2);
  EXPECT_EQ(prefs.markerWidth, 1);
  EXPECT_EQ(prefs.buttonFlags, 3);
  EXPECT_EQ(prefs.legacyCodePage, 3);
  EXPECT_EQ(prefs.pictureColor, white);
  EXPECT_FLOAT_EQ(prefs.polygonOpacity, 0.5f);
  EXPECT_FLOAT_EQ(prefs.legacyInteriorOpacity, 0.75f);
  // The resolutions come from the fake desktop's 120 pixels per inch, and 120 / 2.54 makes about
  // 47.24 pixels per centimetre.
  EXPECT_EQ(prefs.resolution, 120);
  EXPECT_EQ(prefs.screenResolution, 120);
  EXPECT_DOUBLE_EQ(prefs.pixelsPerInch, 120.0);
  EXPECT_DOUBLE_EQ(prefs.pixelsPerCm, 120 / 2.54);
  EXPECT_EQ(prefs.newObjectMetrics, (std::array<int32_t, 3>{2, 2, 2}));
}

// The switch lies just below a grey of 96: (96, 96, 96) still counts as light and gets black,
// while a single step less of blue gives white.
TEST_F(PreferenceDefaults, ALightWindowGetsBlackAsItsContrastColour) {
  const struct {
    uint32_t window;
    uint32_t contrast;
  } cases[] = {{PreferenceRgb(96, 96, 96), 0},
               {PreferenceRgb(96, 96, 95), PreferenceRgb(255, 255, 255)},
               {PreferenceRgb(255, 255, 255), 0}};
  for (const auto& c : cases) {
    environment.window = c.window;
    // The contrast colour is worked out when the defaults are set, so changing the window alone
    // would not be noticed.
    Preferences::SetDefaults(&prefs, true);
    EXPECT_EQ(prefs.doc.colors[9], c.contrast) << c.window;
    EXPECT_EQ(prefs.doc.colors[11], c.contrast) << c.window;
  }
}

TEST_F(PreferenceDefaults, ResettingKeepsTheCountersUnlessAskedAndNeverTouchesTheToolFolder) {
  prefs.startCount = 12;
  prefs.reservedText1[0] = 'x';
  std::strcpy(prefs.toolFolder.data(), "/home/u/tools");
  // With false, the start counter and the reserved text survive a reset. With true they are
  // cleared, but the tool folder stays in both cases.
  Preferences::SetDefaults(&prefs, false);
  EXPECT_EQ(prefs.startCount, 12u);
  EXPECT_EQ(prefs.reservedText1[0], 'x');
  Preferences::SetDefaults(&prefs, true);
  EXPECT_EQ(prefs.startCount, 0u);
  EXPECT_EQ(prefs.reservedText1[0], 0);
  EXPECT_STREQ(prefs.toolFolder.data(), "/home/u/tools");
}

// The maximum is brought up to at least 22 first, and both counts are then held between 22 and
// that maximum. With a maximum of 10 all three become 22, with 300 both counts drop to 300, and
// with 1000 the counts 5 and 0 rise to 22.
TEST_F(PreferenceDefaults, SampleCountsStayWithinTheirLimit) {
  const struct {
    int32_t locus, plot, max;
    int32_t wantLocus, wantPlot, wantMax;
  } cases[] = {{500, 750, 10, 22, 22, 22},
               {500, 750, 300, 300, 300, 300},
               {5, 0, 1000, 22, 22, 1000},
               {500, 750, 250000, 500, 750, 250000}};
  for (const auto& c : cases) {
    prefs.locusSamples = c.locus;
    prefs.plotSamples = c.plot;
    prefs.maxLocusSamples = c.max;
    Preferences::UpdateDerived(&prefs);
    EXPECT_EQ(prefs.locusSamples, c.wantLocus);
    EXPECT_EQ(prefs.plotSamples, c.wantPlot);
    EXPECT_EQ(prefs.maxLocusSamples, c.wantMax);
  }
}

TEST_F(PreferenceDefaults, ClampingBringsEditedValuesIntoRange) {
  prefs.doc.fadeTime = 40;
  // The two outer values go to the nearest end of the range 0 to 255, and 7 passes through.
  prefs.doc.precision = {-1, 300, 7};
  prefs.doc.distanceUnit = 5;
  prefs.doc.italicLabels = 9;
  prefs.selectability = 0;
  prefs.markerInk = -3;
  prefs.polygonOpacity = 1.5f;
  // NaN compares false with everything, so a plain test for too small or too large would let it
  // pass. It becomes 0 here.
  prefs.legacyInteriorOpacity = NAN;
  // An infinite speed has no sensible nearest value, so it goes back to the default of 1.188 and
  // not to a limit.
  prefs.motionSpeed = INFINITY;
  // A resolution of 0 would make the pixels per centimetre zero as well. It is replaced by the
  // desktop's 120.
  prefs.resolution = 0;
  ClampPreferences(&prefs);
  EXPECT_EQ(prefs.doc.fadeTime, 16);
  EXPECT_EQ(prefs.doc.precision, (std::array<int32_t, 3>{0, 255, 7}));
  EXPECT_EQ(prefs.doc.distanceUnit, 2);
  EXPECT_EQ(prefs.doc.italicLabels, 1);
  EXPECT_EQ(prefs.selectability, 1);
  EXPECT_EQ(prefs.markerInk, 0);
  EXPECT_FLOAT_EQ(prefs.polygonOpacity, 1.0f);
  EXPECT_FLOAT_EQ(prefs.legacyInteriorOpacity, 0.0f);
  EXPECT_DOUBLE_EQ(prefs.motionSpeed, 1.188);
  EXPECT_EQ(prefs.resolution, 120);
  EXPECT_GT(prefs.pixelsPerCm, 0.0);
}

TEST_F(PreferenceRecords, DocumentRecordsComeInTheirFixedOrder) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
  ASSERT_EQ(WritePreferenceRecords(h, prefs.doc), kStatusOk);
  std::vector<uint32_t> expected = {10002, 10003, 10004, 10005, 10006, 10007};
  // One record for each of the 15 colour slots. In the same way there are three records for
  // precision and six for the text styles, each naming in its body the entry it belongs to.
  expected.insert(expected.end(), 15, 10020);
  expected.insert(expected.end(), {10021, 10022, 10023, 10008, 10040, 10040, 10040, 10041, 10042});
  expected.insert(expected.end(), 6, 10044);
  EXPECT_EQ(Tags(h), expected);
  CloseMemoryStream(h);
}

TEST_F(PreferenceRecords, TheColourRecordKeepsTheLayoutOthersRewrite) {
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
  prefs.doc.colors[7] = PreferenceRgb(0x11, 0x22, 0x33);
  ASSERT_EQ(WritePreferenceRecords(h, prefs.doc), kStatusOk);
  const Bytes content = Content(h);
  // The length 6 and the tag 10020 (0x2724), both as 32-bit numbers with the low byte first, then
  // the slot as 16 bits, red, green, blue and a zero.
  const Bytes slot7 = {6, 0, 0, 0, 0x24, 0x27, 0, 0, 7, 0, 0x11, 0x22, 0x33, 0};
  // A search is used because other records come before this one in the stream.
  EXPECT_NE(std::search(content.begin(), content.end(), slot7.begin(), slot7.end()), content.end());
  CloseMemoryStream(h);
}

TEST_F(PreferenceRecords, AppSettingsComeInTheirFixedOrderWithColoursOnlyWhenThereAreSome) {
  // The order is fixed but not numeric: 20018 stands between 20008 and 20009.
  const std::vector<uint32_t> before = {20002, 20003, 20004, 20006, 20007,
                                        20008, 20018, 20009, 20010, 20011};
  const std::vector<uint32_t> after = {20014, 20016, 20021, 20022, 20023, 20024,
                                       20025, 20026, 20027, 20028, 20029, 20030,
                                       20032, 20033, 20034, 20035, 20036};
  // The first entry is the number of colours that follow it.
  const uint32_t colors[] = {2, PreferenceRgb(1, 2, 3), PreferenceRgb(4, 5, 6)};
  for (const uint32_t* table : {static_cast<const uint32_t*>(nullptr), colors}) {
    StreamHandle h = 0;
    ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
    ASSERT_EQ(WriteAppSettingRecords(h, prefs, table), kStatusOk);
    std::vector<uint32_t> expected = before;
    // The custom colours have their place between 20011 and 20014. Without a table the record is
    // left out altogether and not written empty.
    if (table != nullptr) expected.push_back(20012);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(Tags(h), expected);
    CloseMemoryStream(h);
  }
}

// A style whose font has a name of 241 characters is still written. From 242 on, the whole style
// record is dropped, while the records around it are kept.
TEST_F(PreferenceRecords, TextStyleRecordsCarryTheFaceNameAndSkipOverlongOnes) {
  const struct {
    size_t nameLength;
    bool written;
  } cases[] = {{0, true}, {7, true}, {241, true}, {242, false}, {300, false}};
  for (const auto& c : cases) {
    environment.fonts[5] = std::string(c.nameLength, 'f');
    // An erased font makes the name lookup fail. The record is written all the same, with an empty
    // name and a zero word.
    if (c.nameLength == 0) environment.fonts.erase(5);
    prefs.doc.textStyles[2].font = 5;
    StreamHandle h = 0;
    ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
    ASSERT_EQ(WritePreferenceRecords(h, prefs.doc), kStatusOk);
    ASSERT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
    uint32_t tag = 0, length = 0;
    const uint8_t* body = nullptr;
    bool found = false;
    while (ReadRecord(h, &tag, &length, &body) == kStatusOk) {
      // Picks the style of kind 2 out of the six, since only that one was given font 5.
      if (tag != 10044 || body[0] != 2) continue;
      found = true;
      const uint32_t n = c.nameLength == 0 ? 0 : static_cast<uint32_t>(c.nameLength) + 1;
      // The name counts with its ending zero, plus four bytes, rounded down to an even number
      // after adding one. Seven characters give n = 8, so 12, and a length of 40. Without a name n
      // is 0, and the length is 32.
      EXPECT_EQ(length, 28 + ((n + 4 + 1) & ~1u)) << c.nameLength;
      // The word the fake gave for font 5, which is 100 + 5.
      EXPECT_EQ(body[24] | body[25] << 8, c.nameLength == 0 ? 0 : 105);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(body + 26)),
                std::string(c.nameLength, 'f'));
    }
    EXPECT_EQ(found, c.written) << c.nameLength;
    CloseMemoryStream(h);
  }
}

TEST_F(PreferenceRecords, TheEleventhStyleAttributeIsNotStored) {
  prefs.doc.textStyles[0].font = 3;
  // The one attribute here that must get lost on the way. The font and the red value next to it
  // are set to show that the rest of the record does arrive.
  prefs.doc.textStyles[0].sizeSteps = 4;
  prefs.doc.textStyles[0].red = 200;
  StreamHandle h = 0;
  ASSERT_EQ(OpenMemoryStream(0, true, &h), kStatusOk);
  ASSERT_EQ(WritePreferenceRecords(h, prefs.doc), kStatusOk);
  ASSERT_EQ(StreamSeek(h, 0, kSeekSet), kStatusOk);
  DocumentPreferences read;
  // The loop needs no body: each call applies one record to the settings, and the end of the
  // stream ends it.
  while (ReadPreferenceRecord(h, &read) == kStatusOk) {
  }
  // The record is matched by the font's name and not by its number, so the reading side looks the
  // name up in its own fonts.
  EXPECT_EQ(read.textStyles[0].font, 3);  // found again by its face name
  EXPECT_EQ(read.textStyles[0].red, 200);
  EXPECT_EQ(read.textStyles[0].sizeSteps, 0);
  CloseMemoryStream(h);
}

TEST_F(PreferenceRecords, TagsOutsideTheReadersRangeGive30) {
  // Both records carry 0 for flags that are 1 by default, so a value applied by mistake would show
  // below.
  StreamHandle h = MemoryOver(Concat({Record(20002, U16(0)), Record(10002, U16(0))}));
  DocumentPreferences doc;
  EXPECT_EQ(ReadPreferenceRecord(h, &doc), kStatusTagOutOfRange);
  // The refused record has been passed over: this call meets the second one, whose tag belongs to
  // the document settings and is refused in turn.
  EXPECT_EQ(ReadAppSettingRecord(h, &prefs, nullptr), kStatusTagOutOfRange);
  EXPECT_EQ(doc.autoLabelMeasured, 1);
  EXPECT_EQ(prefs.adaptiveFrameTiming, 1);
  CloseMemoryStream(h);
}

TEST_F(PreferenceRecords, CustomColoursArePackedAndUnpackedWithinTheirLimits) {
  const uint32_t table[] = {PreferenceRgb(1, 2, 3), PreferenceRgb(250, 251, 252)};
  // Called without a target it only returns the size needed: 4 bytes for the count and 4 for each
  // colour, here 12.
  Bytes packed(PackCustomColors(2, nullptr, table));
  ASSERT_EQ(packed.size(), 12u);
  PackCustomColors(2, packed.data(), table);
  EXPECT_EQ(packed, (Bytes{2, 0, 0, 0, 1, 2, 3, 0, 250, 251, 252, 0}));
  uint32_t* block = UnpackCustomColors(packed.data(), 12);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 2u);
  EXPECT_EQ(block[2], PreferenceRgb(250, 251, 252));
  FreeMemory(block);

  // The number of colours used is the smallest of the stated count, what fits in the length after
  // the 4-byte count, and 16. A length of 8 has room for one colour, and 40 colours are cut to 16.
  // A count of 0xFFFFFFFF with 12 bytes gives 2, which a multiplication that overflows in 32 bits
  // could get wrong.
  const struct {
    uint32_t count;
    uint32_t length;
    uint32_t used;
  } cases[] = {{2, 8, 1}, {40, 4 + 4 * 40, 16}, {0, 12, 0}, {3, 3, 0}, {0xFFFFFFFF, 12, 2}};
  // As large as the longest case needs, 164 bytes, with a filler in the colours because only the
  // count is checked.
  Bytes big(4 + 4 * 40, 7);
  for (const auto& c : cases) {
    big[0] = static_cast<uint8_t>(c.count);
    big[1] = static_cast<uint8_t>(c.count >> 8);
    big[2] = static_cast<uint8_t>(c.count >> 16);
    big[3] = static_cast<uint8_t>(c.count >> 24);
    block = UnpackCustomColors(big.data(), c.length);
    if (c.used == 0) {
      EXPECT_EQ(block, nullptr) << c.count;
    } else {
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(block[0], c.used) << c.count;
    }
    FreeMemory(block);
  }
}

TEST_F(PreferenceFile, EverySettingSurvivesASaveAndALoad) {
  // The values are chosen away from the defaults, such as 7 against 2 for the selectability, so
  // that a setting lost in writing or reading shows up.
  Preferences& p = prefs;
  p.doc.autoLabelPoints = 1;
  p.doc.italicLabels = 0;
  p.doc.textStyleBecomesDefault = 0;
  p.doc.textStyles[1].font = 2;
  p.doc.textStyles[1].size = 14;
  p.doc.textStyles[1].weight = 2;
  p.doc.textStyles[4].font = 3;
  p.doc.textStyles[4].blue = 256;
  p.doc.colors[3] = PreferenceRgb(9, 8, 7);
  p.doc.colors[14] = PreferenceRgb(1, 200, 3);
  p.doc.fadeTime = 11;
  p.doc.colorBecomesDefault = 0;
  p.doc.precision = {0, 5, 255};
  p.doc.distanceUnit = 2;
  p.doc.angleUnit = 0;
  p.adaptiveFrameTiming = 0;
  p.motionSpeed = 2.5;
  // The file holds a single resolution, and reading it sets both fields, so they have to agree
  // beforehand.
  p.screenResolution = p.resolution = 144;
  p.locusSamples = 1234;
  p.plotSamples = 4321;
  p.maxLocusSamples = 50000;
  p.maxIterationSamples = 7777;
  p.clipboardBitmapScale = 3;
  p.clipboardBitmapOnly = 1;
  p.selectability = 7;
  p.doubleClickDeselects = 1;
  p.exportArrows = 0;
  p.legacyCodePage = 9;
  p.legacyCodePageOnSave = 1;
  p.showNewPolygonBoundary = 1;
  p.infoObjectKind = 2;
  p.markerInk = 0;
  p.markerWidth = 0;
  p.buttonFlags = 0x8003;
  // Characters outside ASCII take several bytes each and must come back byte for byte.
  std::strcpy(p.toolFolder.data(), "/home/用户/工具");
  p.startCount = 99;
  std::strcpy(p.reservedText1.data(), "one");
  std::strcpy(p.reservedText2.data(), "two");
  p.pictureColor = PreferenceRgb(10, 20, 30);
  p.polygonOpacity = 0.25f;
  p.legacyInteriorOpacity = 0.6f;
  p.graphicsAcceleration = 0;
  // Brings the pixels per centimetre in line with the new resolution. The comparison below would
  // otherwise see the old value on one side.
  Preferences::UpdateDerived(&p);
  // Three 4-byte entries: the count and two colours.
  uint32_t* colors = static_cast<uint32_t*>(AllocWithReserve(12, 0));
  colors[0] = 2;
  colors[1] = PreferenceRgb(5, 6, 7);
  colors[2] = PreferenceRgb(8, 9, 10);
  environment.SetCustomColors(colors);

  ASSERT_EQ(WritePreferenceFile(path().c_str(), p), kStatusOk);
  // Cleared before reading, so the colours found at the end can only have come from the file.
  environment.SetCustomColors(nullptr);
  Preferences read;
  Preferences::SetDefaults(&read, true);
  ASSERT_EQ(ReadPreferenceFile(path().c_str(), &read), kStatusOk);

  // The speed is divided by a unit when written and multiplied again when read, which can change
  // its last digits.
  EXPECT_NEAR(read.motionSpeed, p.motionSpeed, 1e-12);
  // Opacities are stored as 16-bit steps from 0 to 65535, so a value may come back off by up to
  // one step.
  EXPECT_NEAR(read.polygonOpacity, p.polygonOpacity, 1.0 / 65535);
  EXPECT_NEAR(read.legacyInteriorOpacity, p.legacyInteriorOpacity, 1.0 / 65535);
  read.motionSpeed = p.motionSpeed;
  read.polygonOpacity = p.polygonOpacity;
  read.legacyInteriorOpacity = p.legacyInteriorOpacity;
  EXPECT_EQ(read.doc, p.doc);
  // The whole array is compared, including the bytes behind the text's ending zero.
  EXPECT_EQ(std::memcmp(&read.toolFolder, &p.toolFolder, sizeof p.toolFolder), 0);
  // Takes a pointer to a member and compares that member in both objects, so each setting gets its
  // own line and a failure names it.
  const auto same = [&](auto member) { return read.*member == p.*member; };
  EXPECT_TRUE(same(&Preferences::adaptiveFrameTiming));
  EXPECT_TRUE(same(&Preferences::screenResolution));
  EXPECT_TRUE(same(&Preferences::resolution));
  EXPECT_TRUE(same(&Preferences::pixelsPerCm));
  EXPECT_TRUE(same(&Preferences::locusSamples));
  EXPECT_TRUE(same(&Preferences::plotSamples));
  EXPECT_TRUE(same(&Preferences::maxLocusSamples));
  EXPECT_TRUE(same(&Preferences::maxIterationSamples));
  EXPECT_TRUE(same(&Preferences::clipboardBitmapScale));
  EXPECT_TRUE(same(&Preferences::clipboardBitmapOnly));
  EXPECT_TRUE(same(&Preferences::selectability));
  EXPECT_TRUE(same(&Preferences::doubleClickDeselects));
  EXPECT_TRUE(same(&Preferences::exportArrows));
  EXPECT_TRUE(same(&Preferences::legacyCodePage));
  EXPECT_TRUE(same(&Preferences::legacyCodePageOnSave));
  EXPECT_TRUE(same(&Preferences::showNewPolygonBoundary));
  EXPECT_TRUE(same(&Preferences::infoObjectKind));
  EXPECT_TRUE(same(&Preferences::markerInk));
  EXPECT_TRUE(same(&Preferences::markerWidth));
  EXPECT_TRUE(same(&Preferences::buttonFlags));
  EXPECT_TRUE(same(&Preferences::startCount));
  EXPECT_TRUE(same(&Preferences::reservedText1));
  EXPECT_TRUE(same(&Preferences::reservedText2));
  EXPECT_TRUE(same(&Preferences::pictureColor));
  EXPECT_TRUE(same(&Preferences::graphicsAcceleration));
  const uint32_t* loaded = environment.CustomColors();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded[0], 2u);
  EXPECT_EQ(loaded[2], PreferenceRgb(8, 9, 10));
}

TEST_F(PreferenceFile, FadingSwitchedOffIsWrittenAsNoFading) {
  // The record keeps the sign (off, with its speed for later); the file's
  // fade record holds no sign.
  prefs.doc.fadeTime = -5;
  ClampPreferences(&prefs);
  // Clamping leaves the negative value alone, where the precision test above shows a negative
  // number being raised to 0.
  EXPECT_EQ(prefs.doc.fadeTime, -5);
  ASSERT_EQ(WritePreferenceFile(path().c_str(), prefs), kStatusOk);
  Preferences read;
  Preferences::SetDefaults(&read, true);
  // The default is 0 as well, so a value of 7 is put in first. The 0 found afterwards must then
  // come from the file.
  read.doc.fadeTime = 7;
  ASSERT_EQ(ReadPreferenceFile(path().c_str(), &read), kStatusOk);
  EXPECT_EQ(read.doc.fadeTime, 0);
}

TEST_F(PreferenceFile, OddValuesInTheFileAreClampedOrIgnored) {
  // Each file must open with this record, or nothing after it is read.
  const Bytes header = Record(20001, {});
  // Every case is one record with an odd value and a check of what became of the setting. Some
  // values are moved to the nearest limit, others are ignored and leave the default standing. The
  // check of an ignored value therefore compares with the default.
  const struct {
    const char* what;
    Bytes record;
    std::function<bool(const Preferences&)> check;
  } cases[] = {
      {"colour slot 15 is ignored", Record(10020, Concat({U16(15), {1, 2, 3, 0}})),
       [](const Preferences& p) { return p.doc.colors[14] == PreferenceRgb(255, 0, 0); }},
      {"colour slot 7 replaces the background", Record(10020, Concat({U16(7), {1, 2, 3, 0}})),
       [](const Preferences& p) { return p.doc.colors[7] == PreferenceRgb(1, 2, 3); }},
      {"a short colour record is ignored", Record(10020, Concat({U16(7), {1, 2}})),
       [](const Preferences& p) { return p.doc.colors[7] == PreferenceRgb(20, 30, 40); }},
      {"precision 0x0203", Record(10040, U16(0x0203)),
       [](const Preferences& p) { return p.doc.precision[2] == 3; }},
      {"precision 0x0303 is ignored", Record(10040, U16(0x0303)),
       [](const Preferences& p) {
         return p.doc.precision == std::array<int32_t, 3>{2, 2, 2};
       }},
      {"fade time above 16", Record(10021, U16(40)),
       [](const Preferences& p) { return p.doc.fadeTime == 16; }},
      {"distance unit 3 is ignored", Record(10041, U16(3)),
       [](const Preferences& p) { return p.doc.distanceUnit == 1; }},
      {"a flag of the wrong length is ignored", Record(10005, U32(0)),
       [](const Preferences& p) { return p.doc.italicLabels == 1; }},
      {"any non-zero flag is on", Record(10003, U16(0x100)),
       [](const Preferences& p) { return p.doc.autoLabelPoints == 1; }},
      {"a short text style record is ignored", Record(10044, Bytes(27, 0)),
       [](const Preferences& p) { return p.doc.textStyles[0].size != 0; }},
      {"a text style for kind 6 is ignored", Record(10044, Concat({U16(6), Bytes(26, 0)})),
       [](const Preferences& p) { return p.doc.textStyles[5].size != 0; }},
      {"a face name without its zero ends at the record",
       Record(10044,
              [] {
                // The name starts at byte 26 and runs up to the last byte of the record with no
                // zero behind it, so its end has to be taken from the record's length.
                Bytes b = Concat({U16(1), Bytes(24, 0)});
                b.insert(b.end(), {'A', 'r', 'i', 'a', 'l'});
                return Concat({b, Bytes{'X'}});
              }()),
       [](const Preferences& p) { return p.doc.textStyles[1].font == 1; }},
      {"selectability 0", Record(20026, U16(0)),
       [](const Preferences& p) { return p.selectability == 1; }},
      {"selectability 12", Record(20026, U16(12)),
       [](const Preferences& p) { return p.selectability == 9; }},
      {"legacy opacity 0 is ignored", Record(20024, U16(0)),
       [](const Preferences& p) { return p.legacyInteriorOpacity == 0.75f; }},
      {"polygon opacity 0 is taken", Record(20033, U16(0)),
       [](const Preferences& p) { return p.polygonOpacity == 0.0f; }},
      {"clipboard bitmap only above 1", Record(20028, U16(9)),
       [](const Preferences& p) { return p.clipboardBitmapOnly == 1; }},
      {"info kind from the first two bytes", Record(20030, U32(0x00010007)),
       [](const Preferences& p) { return p.infoObjectKind == 2; }},
      {"a one-byte marker width is ignored", Record(20035, Bytes{0}),
       [](const Preferences& p) { return p.markerWidth == 1; }},
      {"a tool folder of 3000 bytes is cut", Record(20036, Bytes(3000, 'd')),
       [](const Preferences& p) {
         // The field holds 2048 bytes including the ending zero, so at most 2047 remain of the
         // 3000. In the next case a three-byte character begins after 2045 bytes and would need
         // 2048, so the text stops before it at 2045.
         return std::strlen(p.toolFolder.data()) == 2047 && p.toolFolder[2046] == 'd';
       }},
      {"a cut tool folder ends before the character it would split",
       Record(20036, Concat({Bytes(2045, 'd'), Bytes{0xE5, 0xB7, 0xA5}, Bytes(10, 'e')})),
       [](const Preferences& p) { return std::strlen(p.toolFolder.data()) == 2045; }},
      {"an empty tool folder record clears it", Record(20036, {}),
       [](const Preferences& p) { return p.toolFolder[0] == 0; }},
      {"a reserved text without its zero is ended", Record(20010, Bytes(300, 'r')),
       [](const Preferences& p) { return std::strlen(p.reservedText1.data()) == 255; }},
      {"the motion speed is stored in units of 1.98",
       Record(20003,
              [] {
                // A stored 1.0 means 1.98. The default speed of 1.188 is therefore stored as 0.6.
                Bytes b(8);
                const double v = 1.0;
                std::memcpy(b.data(), &v, 8);
                return b;
              }()),
       [](const Preferences& p) { return p.motionSpeed == 1.98; }},
      {"a motion speed that is not a number is ignored", Record(20003, Bytes(8, 0xFF)),
       [](const Preferences& p) { return p.motionSpeed == 1.188; }},
      {"a screen resolution is taken whole", Record(20004, U16(72)),
       [](const Preferences& p) {
         // One record sets both resolutions, and the derived pixels per inch follow.
         return p.resolution == 72 && p.screenResolution == 72 && p.pixelsPerInch == 72.0;
       }},
      {"a screen resolution of 0 is ignored", Record(20004, U16(0)),
       [](const Preferences& p) { return p.resolution == 120; }},
      {"a maximum of 10 samples becomes 22", Record(20008, U32(10)),
       [](const Preferences& p) { return p.maxLocusSamples == 22 && p.locusSamples == 22; }},
      {"a huge sample count stays positive", Record(20006, U32(0xFFFFFFFF)),
       [](const Preferences& p) { return p.locusSamples == 250000; }},
      {"an unknown code page is ignored", Record(20021, U32(134)),
       [](const Preferences& p) { return p.legacyCodePage == 3; }},
      {"older records 20005 and 20031 load", Record(20005, U16(1)),
       [](const Preferences& p) { return p.selectability == 2; }},
      {"unknown document records are skipped", Record(10030, U16(5)),
       [](const Preferences& p) { return p.doc.fadeTime == 0; }},
  };
  for (const auto& c : cases) {
    Preferences::SetDefaults(&prefs, true);
    // Setting the defaults leaves the tool folder alone, so it is wiped by hand. The old path is
    // then put in so that the case with an empty record has something to clear.
    std::memset(prefs.toolFolder.data(), 0, kToolFolderSize);
    std::strcpy(prefs.toolFolder.data(), "/old");
    // A further record follows the odd one, so the file counts as read in full only if reading
    // carried on past it.
    EXPECT_EQ(ReadFile({header, c.record, Record(20031, U16(1))}), kStatusOk) << c.what;
    EXPECT_TRUE(c.check(prefs)) << c.what;
  }
}

TEST_F(PreferenceFile, ExtremeValuesAreHeldToTheirPagesRangesAndWrittenBackSo) {
  // A file no dialog wrote: every count at its largest, choices no page
  // offers, a speed of astronomical size.
  const auto speed = [](double stored) {
    // Packs the eight bytes of a double as the speed record stores them.
    Bytes b(8);
    std::memcpy(b.data(), &stored, 8);
    return b;
  };
  ASSERT_EQ(
      ReadFile({Record(20001, {}), Record(20006, U32(0x7FFFFFFF)), Record(20007, U32(0x7FFFFFFF)),
                Record(20008, U32(0x7FFFFFFF)), Record(20018, U32(0x7FFFFFFF)),
                Record(20003, speed(1e300)), Record(20016, U16(300)), Record(20027, U16(0xFFFF)),
                Record(20034, U16(0xFFFF)), Record(20004, U16(0xFFFF))}),
      kStatusOk);
  // Counts are cut to their upper limits. Choices that do not exist and the huge speed go back to
  // a fixed value, so a screen resolution of 65535 becomes 96 and not the 120 of the fake desktop.
  const auto check = [](const Preferences& p) {
    EXPECT_EQ(p.maxLocusSamples, kMaxLocusSamplesLimit);
    EXPECT_EQ(p.locusSamples, kMaxLocusSamplesLimit);
    EXPECT_EQ(p.plotSamples, kMaxLocusSamplesLimit);
    EXPECT_EQ(p.maxIterationSamples, kMaxIterationSamplesLimit);
    EXPECT_EQ(p.motionSpeed, 1.188);
    EXPECT_EQ(p.clipboardBitmapScale, 1);
    EXPECT_EQ(p.graphicsAcceleration, 1);
    EXPECT_EQ(p.markerInk, 2);
    EXPECT_EQ(p.screenResolution, 96);
    EXPECT_EQ(p.pixelsPerInch, 96.0);
  };
  check(prefs);
  // Written back as held, not as it came.
  ASSERT_EQ(WritePreferenceFile(path().c_str(), prefs), kStatusOk);
  Preferences read;
  Preferences::SetDefaults(&read, true);
  ASSERT_EQ(ReadPreferenceFile(path().c_str(), &read), kStatusOk);
  // The same check passes after another save and load, so held values are stable and do not drift
  // with each round.
  check(read);

  // The smallest values come up to the pages' lower limits.
  ASSERT_EQ(ReadFile({Record(20001, {}), Record(20006, U32(0)), Record(20008, U32(1)),
                      Record(20018, U32(0))}),
            kStatusOk);
  EXPECT_EQ(prefs.maxLocusSamples, kMinSampleCount);
  EXPECT_EQ(prefs.locusSamples, kMinSampleCount);
  EXPECT_EQ(prefs.maxIterationSamples, kMinIterationSamples);
}

TEST_F(PreferenceFile, AMissingFileOrAForeignFirstRecordLeavesTheDefaults) {
  const Preferences defaults = prefs;
  EXPECT_EQ(ReadPreferenceFile(folder.WideFile("none.dat").c_str(), &prefs), kStatusFileNotFound);
  // A valid first record further on does not help: the file is refused at once, and the 9 on
  // either side of it is not taken.
  EXPECT_EQ(ReadFile({Record(20026, U16(9)), Record(20001, {}), Record(20026, U16(9))}),
            kStatusMalformed);
  EXPECT_EQ(prefs.selectability, defaults.selectability);
  // An empty file has no first record and counts as malformed, while a file that does not exist
  // has a status of its own.
  EXPECT_EQ(ReadFile({}), kStatusMalformed);
}

// Derived values and limits are updated at the end of reading even if no setting was read: the
// maximum of 10 rises to 22, and 254 / 2.54 gives 100 pixels per centimetre.
TEST_F(PreferenceFile, AFileOfOnlyTheFirstRecordStillUpdatesTheDerivedValues) {
  prefs.maxLocusSamples = 10;
  prefs.resolution = 254;
  EXPECT_EQ(ReadFile({Record(20001, {})}), kStatusOk);
  EXPECT_EQ(prefs.maxLocusSamples, 22);
  EXPECT_DOUBLE_EQ(prefs.pixelsPerCm, 100.0);
}

TEST_F(PreferenceFile, ReadingStopsAtADamagedRecordAndKeepsWhatCameBefore) {
  Bytes cut = Record(20032, U16(77));
  // The header still claims two bytes of body, but the file ends right behind it.
  cut.resize(cut.size() - 2);  // the last record loses its body
  EXPECT_EQ(ReadFile({Record(20001, {}), Record(20026, U16(5)), cut}), kStatusEndOfData);
  EXPECT_EQ(prefs.selectability, 5);
  // The cut record would have set 77, so 3 shows that none of it was applied.
  EXPECT_EQ(prefs.buttonFlags, 3);

  Preferences::SetDefaults(&prefs, true);
  EXPECT_EQ(
      ReadFile({Record(20001, {}), Record(20026, U16(5)), Record(5, {}), Record(20032, U16(77))}),
      kStatusTagOutOfRange);
  EXPECT_EQ(prefs.selectability, 5);
  EXPECT_EQ(prefs.buttonFlags, 3);

  Preferences::SetDefaults(&prefs, true);
  Bytes huge = Record(20036, {});
  // The length comes first with its low byte in front, so byte 3 is the highest and makes it
  // 0x7F000000.
  huge[3] = 0x7F;  // a body of two gigabytes in a file of a few bytes
  EXPECT_EQ(ReadFile({Record(20001, {}), Record(20026, U16(6)), huge}), kStatusEndOfData);
  EXPECT_EQ(prefs.selectability, 6);

  Preferences::SetDefaults(&prefs, true);
  // Three bytes are too few for the 8-byte header of a record. The settings read before them are
  // kept.
  EXPECT_EQ(ReadFile({Record(20001, {}), Record(20026, U16(4)), Bytes{1, 2, 3}}), kStatusEndOfData);
  EXPECT_EQ(prefs.selectability, 4);
}

TEST_F(PreferenceFile, AFailedSaveLeavesTheOldFile) {
  ASSERT_EQ(WritePreferenceFile(path().c_str(), prefs), kStatusOk);
  // The exact bytes are kept, because a failed save must not alter the old file in any way.
  const Bytes old = testing_support::ReadBytes(folder.File("prefs.dat"));
  prefs.selectability = 9;
  fakes::FileCallAnswers hooks;
  // Acts as a full disk: nothing is written, and errno says why, which is how the save can tell
  // this failure from others.
  hooks.write = [](const void*, size_t, size_t, FILE*) -> size_t {
    errno = ENOSPC;
    return 0;
  };
  {
    fakes::StandInFiles full;
    full.answers = hooks;
    EXPECT_EQ(WritePreferenceFile(path().c_str(), prefs), kStatusDiskFull);
  }
  EXPECT_EQ(testing_support::ReadBytes(folder.File("prefs.dat")), old);
  // The folder holds just the old file, so the failed save left no partly written one behind.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"prefs.dat"});

  // A folder that cannot be made: a file stands where it should be.
  testing_support::WriteBytes(folder.File("blocker"), {1});
  EXPECT_NE(WritePreferenceFile(folder.WideFile("blocker/prefs.dat").c_str(), prefs), kStatusOk);
  // An empty path means that no place for the file is known. It is reported as a file not found,
  // and nothing is created.
  EXPECT_EQ(WritePreferenceFile(u"", prefs), kStatusFileNotFound);
}

TEST_F(PreferenceFile, SavingCreatesTheMissingConfigurationFolders) {
  // Neither of the two folders exists yet, so both levels have to be made.
  const std::u16string nested = folder.WideFile("config/velora/BestvelChs.dat");
  ASSERT_EQ(WritePreferenceFile(nested.c_str(), prefs), kStatusOk);
  Preferences read;
  EXPECT_EQ(ReadPreferenceFile(nested.c_str(), &read), kStatusOk);
}

TEST_F(PreferenceFile, TheDefaultPathIsInTheUsersConfigurationFolder) {
  const char* oldHome = std::getenv("HOME");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // The values are copied because setting a variable may invalidate the pointers that getenv
  // returned.
  const std::string savedHome = oldHome ? oldHome : "";
  const std::string savedConfig = oldConfig ? oldConfig : "";
  ::setenv("HOME", "/home/lin", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(DefaultPreferenceFilePath(false), u"/cfg/velora/BestvelChs.dat");
  EXPECT_EQ(DefaultPreferenceFilePath(true), u"/cfg/velora/VelControl.dat");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  // The base directory rules call for an absolute path, so a relative one is ignored and .config
  // in the home folder is used.
  EXPECT_EQ(DefaultPreferenceFilePath(false), u"/home/lin/.config/velora/BestvelChs.dat");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  // With neither variable set there is no place to fall back on, and the path is empty.
  EXPECT_EQ(DefaultPreferenceFilePath(false), u"");
  // Both variables are unset at this point, so one that did not exist before the test needs no
  // restoring.
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
  if (oldConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

TEST_F(PreferenceServicesTest, StartUpLoadsTheFileCountsTheStartAndShutDownSavesIt) {
  prefs.startCount = 41;
  prefs.selectability = 6;
  prefs.doc.distanceUnit = 2;
  ASSERT_EQ(WritePreferenceFile(path().c_str(), prefs), kStatusOk);
  // The engine is stopped first so that its next start runs with the path and the preference
  // services already in place.
  ShutdownEngine(ProgramModules());
  SetPreferenceFilePath(path());
  PreferenceServices& services = InstallPreferenceServices(ProgramModules());
  ASSERT_NE(InitEngine(ProgramModules()), 0);
  // Starting reads 41 from the file and adds this start to it.
  EXPECT_EQ(AppPreferences().startCount, 42u);
  EXPECT_EQ(AppPreferences().selectability, 6);
  // The settings are also handed on to the engine: the selectability of 6 arrives as its pick
  // radius.
  EXPECT_EQ(DocumentSvc().Preferences().basePickRadius, 6);
  EXPECT_EQ(DocumentSvc().Preferences().distanceUnit, 2);
  EXPECT_DOUBLE_EQ(DocumentSvc().Preferences().unitFactors[1], 120 / 2.54);
  // Distance unit 2 measures in inches, so one unit is the desktop's 120 pixels. Entry 1 of the
  // factors checked above is the centimetre, at 120 / 2.54.
  EXPECT_DOUBLE_EQ(DocumentSvc().Preferences().distanceUnitFactor, 120.0);
  EXPECT_EQ(DocumentSvc().CurrentSketchDefaults().lengthUnit, 2);
  EXPECT_EQ(&DocumentSvc(), &services);

  RequestExit(1, 0);
  // This shutdown writes the settings. The file held 41 until now, so the 42 read below shows that
  // it did.
  ShutdownEngine(ProgramModules());
  // The service is withdrawn before the engine starts again, so this second start goes without it.
  ProgramModules().Service<DocumentServices>().Install(nullptr);
  ASSERT_NE(InitEngine(ProgramModules()), 0);
  Preferences saved;
  ASSERT_EQ(ReadPreferenceFile(path().c_str(), &saved), kStatusOk);
  EXPECT_EQ(saved.startCount, 42u);
}

TEST_F(PreferenceServicesTest, AppliedTextStylesBecomeDefaultsOnlyWhenThePreferenceSaysSo) {
  PreferenceServices& services = InstallPreferenceServices(ProgramModules());
  services.SetPreferenceDefaults();
  TextStyle style;
  style.font = 2;
  style.size = 30;
  services.SetDefaultTextStyle(1, style);
  // While the preference is on, a style applied to text of one kind is also the default for new
  // sketches.
  EXPECT_EQ(services.CurrentSketchDefaults().textStyles[1], style);
  AppPreferences().doc.textStyleBecomesDefault = 0;
  TextStyle other = style;
  other.size = 8;
  services.SetDefaultTextStyle(1, other);
  // Kind 9 lies beyond the six kinds of text that have a style.
  services.SetDefaultTextStyle(9, other);
  // With the preference off, the size of 30 stays and the later 8 is not taken over.
  EXPECT_EQ(AppPreferences().doc.textStyles[1], style);
}

}  // namespace
}  // namespace vel
