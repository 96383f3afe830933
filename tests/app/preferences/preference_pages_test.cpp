// The Preferences sheets' field records: what each page loads from the
// working copy and stores back, the conversions between the record and what
// the controls show, the start page, the apply scope and the completion
// step. A record from a damaged preference file loads within every
// control's range.
#include "dialogs/preferences/preference_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/wiring/custom_color_wiring.h"
#include "document/document_environment.h"
#include "document/preferences.h"
#include "engine/services/modules.h"
#include "engine/strings/charset.h"
#include "engine/strings/code_page.h"
#include "text/text_colors.h"

namespace vel {
namespace {

// Drives a preference record through the sheets: a test alters c.working, has
// PreparePreferencePages build and load each page's field records, edits those fields as the
// controls would, and lets LoadStorePreferencePage write them back. Every fixture test starts from
// default preferences in a context of its own. Fields are copies, so after a change to the working
// copy the pages must be prepared or loaded again before they show it. Tests that need no sheet
// context, for control ids, scope boxes and clamping, stand outside the fixture.
class PreferencePages : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetDefaults(&c.working, true);
    // The remembered page is set without the context and so outlives a test; the start page test
    // leaves it at 6.
    SetRememberedPreferencePage(0);
  }
  void TearDown() override { FreePreferencePages(&c); }
  // Null for a page that the current sheet has not prepared. The id is not range-checked.
  DialogField* Page(int32_t id) { return c.pages[static_cast<size_t>(id)]; }
  // Loads every page of the advanced sheet, then stores them all back.
  void RoundTrip() {
    PreparePreferencePages(&c, true);
    for (int32_t page = kPreferencePageCount - 1; page >= 0; --page) {
      // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
      ASSERT_EQ(LoadStorePreferencePage(&c, page, kPageStore), 0) << page;
    }
  }
  PreferenceSheetContext c;
};

TEST(PreferenceControls, EveryFieldHasTheControlOfItsPage) {
  struct Row {
    int32_t page;
    std::vector<int32_t> ids;
  };
  // A row lists the ids in field order, and 0 marks a field without a control id. An id names a
  // field only together with its page: 1159 occurs on pages 1, 2 and 4.
  const Row rows[] = {
      {0, {1110, 1108, 1111, 1112, 1115}},
      {1, {1159, 1166, 1261, 1262, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {2, {1105, 1106, 1159, 1160, 1261, 1262, 1713, 0}},
      {3, {1442, 1441, 1553, 1252, 1266, 1556, 1557}},
      {4, {1159, 1280, 1266}},
      {5, {1256, 1257, 1258, 1259}},
      {6, {1252, 1254, 1253, 1255, 0, 1433, 1434, 1700}},
  };
  for (const Row& row : rows) {
    // The count has to be asserted first: an index past the end also gives id 0, the same answer
    // as a field without a control.
    ASSERT_EQ(PreferenceFieldCount(row.page), static_cast<int32_t>(row.ids.size())) << row.page;
    for (size_t i = 0; i < row.ids.size(); ++i) {
      EXPECT_EQ(PreferenceControlId(row.page, static_cast<int32_t>(i)), row.ids[i])
          << row.page << "," << i;
    }
    EXPECT_EQ(PreferenceControlId(row.page, static_cast<int32_t>(row.ids.size())), 0);
    EXPECT_EQ(PreferenceControlId(row.page, -1), 0);
  }
  EXPECT_EQ(PreferenceControlId(7, 0), 0);
  EXPECT_EQ(PreferenceControlId(-1, 0), 0);
}

// The second argument of ScopeBoxChecked picks the box: false for the current sketch, true for new
// sketches. ScopeFromBoxes has to invert the pair, so each row is checked in both directions.
TEST(PreferenceScope, TheBoxesShowAndReadTheScope) {
  // scope, "当前绘台", "所有新建绘台"
  const struct {
    int32_t scope;
    bool sketch;
    bool fresh;
  } rows[] = {{kApplyToSketch, true, false},
              {kApplyToNewSketches, false, true},
              {kApplyToBoth, true, true}};
  for (const auto& row : rows) {
    EXPECT_EQ(ScopeBoxChecked(row.scope, false), row.sketch) << row.scope;
    EXPECT_EQ(ScopeBoxChecked(row.scope, true), row.fresh) << row.scope;
    EXPECT_EQ(ScopeFromBoxes(row.sketch, row.fresh), row.scope);
  }
}

// A remembered page that belongs to the other sheet falls back to the first page of the one being
// opened: 6 gives 0 on the ordinary sheet, and 2 gives 4 on the advanced one.
TEST_F(PreferencePages, StartPagesKeepEachSheetOnItsOwnPages) {
  // remembered page, advanced, start page
  const struct {
    int32_t remembered;
    bool advanced;
    int32_t start;
  } rows[] = {{6, false, 0}, {4, false, 0}, {2, false, 2}, {3, false, 3},
              {2, true, 4},  {0, true, 4},  {5, true, 5},  {6, true, 6}};
  for (const auto& row : rows) {
    SetRememberedPreferencePage(row.remembered);
    PreparePreferencePages(&c, row.advanced);
    EXPECT_EQ(c.currentPage, row.start) << row.remembered << (row.advanced ? " advanced" : "");
  }
}

TEST_F(PreferencePages, TheOrdinarySheetPreparesItsFourPagesAndFreesTheOthers) {
  // The advanced sheet comes first so that all pages exist; otherwise the null checks below would
  // also pass for pages that were never made.
  PreparePreferencePages(&c, true);
  for (int32_t i = 0; i < kPreferencePageCount; ++i) EXPECT_NE(Page(i), nullptr) << i;
  PreparePreferencePages(&c, false);
  for (int32_t i = 0; i < kPreferencePageCount; ++i) {
    EXPECT_EQ(Page(i) != nullptr, i < kFirstAdvancedPreferencePage) << i;
  }
}

TEST_F(PreferencePages, LoadingAndStoringChangesNothing) {
  c.working.doc.distanceUnit = 2;
  c.working.doc.precision = {0, 5, 3};
  // Negative means fading is off with its speed kept, so the sign has to survive the trip as well
  // as the number.
  c.working.doc.fadeTime = -5;
  c.working.doc.colors[7] = 0x123456;
  // Selectability, bitmap scale and acceleration are given values that a list entry stores. Others
  // come back changed, such as a selectability of 7, which returns as 5.
  c.working.selectability = 9;
  c.working.polygonOpacity = 0.25f;
  c.working.markerWidth = 0;
  c.working.clipboardBitmapScale = 4;
  c.working.maxLocusSamples = 3000;
  c.working.locusSamples = 200;
  c.working.graphicsAcceleration = 2;
  c.working.motionSpeed = 2.5;
  const Preferences before = c.working;
  RoundTrip();
  EXPECT_EQ(c.working.doc, before.doc);
  EXPECT_EQ(c.working.selectability, 9);
  EXPECT_FLOAT_EQ(c.working.polygonOpacity, 0.25f);
  EXPECT_EQ(c.working.markerWidth, 0);
  EXPECT_EQ(c.working.clipboardBitmapScale, 4);
  EXPECT_EQ(c.working.maxLocusSamples, 3000);
  EXPECT_EQ(c.working.locusSamples, 200);
  EXPECT_EQ(c.working.graphicsAcceleration, 2);
  // The speed is converted to the shown unit and back, so it is compared within a tolerance rather
  // than bit for bit.
  EXPECT_NEAR(c.working.motionSpeed, 2.5, 1e-12);
  EXPECT_EQ(c.working.screenResolution, before.screenResolution);
  EXPECT_FALSE(c.resolutionChanged);
}

// The slider runs against the setting: position 0 stores a magnitude of 16, while a setting of 0
// shows position 9. The box supplies the sign, so switching fading off keeps the speed for the
// next time.
TEST_F(PreferencePages, FadingOnAtTheFastEndStoresSixteenAndOffKeepsItNegative) {
  PreparePreferencePages(&c, false);
  DialogField* f = Page(kPrefPageColor);
  EXPECT_EQ(f[kColorFieldFading].value.i, 0);
  EXPECT_EQ(f[kColorFieldSpeed].value.i, 9);  // the slider of a setting of 0
  f[kColorFieldFading].value.i = 1;
  f[kColorFieldSpeed].value.i = 0;
  LoadStorePreferencePage(&c, kPrefPageColor, kPageStore);
  EXPECT_EQ(c.working.doc.fadeTime, 16);

  LoadStorePreferencePage(&c, kPrefPageColor, kPageLoad);
  EXPECT_EQ(f[kColorFieldSpeed].value.i, 0);
  f[kColorFieldFading].value.i = 0;
  LoadStorePreferencePage(&c, kPrefPageColor, kPageStore);
  EXPECT_EQ(c.working.doc.fadeTime, -16);

  // Off from the start stays 0 whatever the slider says.
  c.working.doc.fadeTime = 0;
  // The store looks at the setting already in the working copy: off after 16 gives -16, but off
  // after 0 stays 0. The 0 therefore has to be in place before the store.
  LoadStorePreferencePage(&c, kPrefPageColor, kPageLoad);
  f[kColorFieldSpeed].value.i = 3;
  LoadStorePreferencePage(&c, kPrefPageColor, kPageStore);
  EXPECT_EQ(c.working.doc.fadeTime, 0);
}

// The three entries store 2, 5 and 9, so other values are normalised by one load and store. A
// stored 3 selects entry 1 and comes back as 5, although 2 is numerically closer.
TEST_F(PreferencePages, SelectionCapabilitiesLoadAsTheNearestEntry) {
  // stored, entry, stored back
  const struct {
    int32_t stored;
    int32_t entry;
    int32_t back;
  } rows[] = {{1, 0, 2}, {2, 0, 2}, {3, 1, 5}, {5, 1, 5}, {7, 1, 5}, {9, 2, 9}, {12, 2, 9}};
  for (const auto& row : rows) {
    c.working.selectability = row.stored;
    PreparePreferencePages(&c, false);
    EXPECT_EQ(Page(kPrefPageTools)[0].value.i, row.entry) << row.stored;
    LoadStorePreferencePage(&c, kPrefPageTools, kPageStore);
    EXPECT_EQ(c.working.selectability, row.back) << row.stored;
  }
}

// The percentage is divided by 100 and limited to 1.0, so 150 stores 1.0. Without a boundary the
// result is also raised to at least 0.1: 5 percent stores 0.1, but 0.05 when the boundary is
// shown.
TEST_F(PreferencePages, AFaintInteriorWithoutBoundaryStaysVisible) {
  // shown percent, boundary shown, stored opacity
  const struct {
    double percent;
    int32_t boundary;
    float stored;
  } rows[] = {{5, 0, 0.1f}, {5, 1, 0.05f}, {0, 1, 0.0f}, {37.5, 0, 0.375f}, {150, 0, 1.0f}};
  for (const auto& row : rows) {
    PreparePreferencePages(&c, false);
    DialogField* f = Page(kPrefPageTools);
    f[kToolsFieldOpacity].value.d = row.percent;
    f[kToolsFieldBoundary].value.i = row.boundary;
    LoadStorePreferencePage(&c, kPrefPageTools, kPageStore);
    EXPECT_FLOAT_EQ(c.working.polygonOpacity, row.stored) << row.percent << " " << row.boundary;
  }
}

TEST_F(PreferencePages, ClipboardScalesAreTheFourEntries) {
  // An unknown scale, such as 3 or 16, shows the first entry. Only the first element spells out
  // std::pair; the others take their type from it.
  for (const auto& [stored, entry] : {std::pair{1, 0}, {2, 1}, {4, 2}, {8, 3}, {3, 0}, {16, 0}}) {
    c.working.clipboardBitmapScale = stored;
    PreparePreferencePages(&c, true);
    EXPECT_EQ(Page(kPrefPageExport)[1].value.i, entry) << stored;
  }
  // An entry past the list stores the last scale, so 7 gives 8, unlike an unknown stored scale,
  // which falls back to the first entry.
  for (const auto& [entry, stored] : {std::pair{0, 1}, {1, 2}, {2, 4}, {3, 8}, {7, 8}}) {
    PreparePreferencePages(&c, true);
    Page(kPrefPageExport)[1].value.i = entry;
    LoadStorePreferencePage(&c, kPrefPageExport, kPageStore);
    EXPECT_EQ(c.working.clipboardBitmapScale, stored) << entry;
  }
}

TEST_F(PreferencePages, SamplingFieldsAndTheirRanges) {
  PreparePreferencePages(&c, true);
  const DialogField* f = Page(kPrefPageSampling);
  const struct {
    int32_t value, lower, upper;
  } expected[] = {{500, 20, 250000}, {750, 20, 250000}, {250000, 20, 500000}, {100000, 5, 400000}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f[i].kind, kFieldInteger) << i;
    EXPECT_EQ(f[i].value.i, expected[i].value) << i;
    EXPECT_EQ(f[i].lower, expected[i].lower) << i;
    EXPECT_EQ(f[i].upper, expected[i].upper) << i;
  }
}

// The limit is read from the field as it stands, without a store in between: 300 typed as the
// maximum becomes the upper bound of fields 0 and 1 at once.
TEST_F(PreferencePages, TheSampleMaximaFollowTheMaximumLocusSamples) {
  PreparePreferencePages(&c, true);
  DialogField* f = Page(kPrefPageSampling);
  f[kSamplingFieldMaxLocus].value.i = 300;
  EXPECT_EQ(ApplyPreferenceSampling(nullptr, &c), 0);
  EXPECT_EQ(f[0].upper, 300);
  EXPECT_EQ(f[1].upper, 300);
}

TEST_F(PreferencePages, SpeedAndResolutionShowInTheDistanceUnit) {
  c.working.resolution = 96;
  c.working.screenResolution = 96;
  Preferences::UpdateDerived(&c.working);
  // unit, shown speed (stored 1.188), shown resolution, labels
  const struct {
    int32_t unit;
    double speed;
    double resolution;
    const char16_t* speedLabel;
    const char16_t* resolutionLabel;
  } rows[] = {{0, 108.0, 96.0, u"像素/秒", u"像素/英寸"},
              {1, 108.0 / (96 / 2.54), 96 / 2.54, u"厘米/秒", u"像素/厘米"},
              {2, 108.0 / 96, 96.0, u"英寸/秒", u"像素/英寸"}};
  for (const auto& row : rows) {
    c.working.doc.distanceUnit = row.unit;
    PreparePreferencePages(&c, true);
    const DialogField* f = Page(kPrefPageSystem);
    EXPECT_NEAR(f[kSystemFieldSpeed].value.d, row.speed, 1e-9) << row.unit;
    EXPECT_NEAR(f[kSystemFieldResolution].value.d, row.resolution, 1e-9) << row.unit;
    // The label is an untyped pointer to UTF-16 text; wrapping it in a string compares the
    // characters instead of the addresses.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(f[kSystemFieldSpeedUnit].value.p)),
              row.speedLabel);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(f[kSystemFieldResolutionUnit].value.p)),
              row.resolutionLabel);
  }
  EXPECT_NEAR(96 / 2.54, 37.8, 0.01);
}

TEST_F(PreferencePages, AChangedDistanceUnitConvertsTheSystemPage) {
  c.working.resolution = 96;
  c.working.screenResolution = 96;
  Preferences::UpdateDerived(&c.working);
  c.working.doc.distanceUnit = 0;
  PreparePreferencePages(&c, true);
  DialogField* system = Page(kPrefPageSystem);
  // Only the field changes here, as when the user picks a unit without storing.
  // ApplyPreferenceSampling then converts the system page and records in systemUnit which unit its
  // fields are now in.
  Page(kPrefPageUnits)[0].value.i = 1;  // centimetres
  ApplyPreferenceSampling(nullptr, &c);
  EXPECT_EQ(c.systemUnit, 1);
  EXPECT_NEAR(system[kSystemFieldSpeed].value.d, 108.0 * 2.54 / 96, 1e-9);
  EXPECT_NEAR(system[kSystemFieldResolution].value.d, 96 / 2.54, 1e-9);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(system[kSystemFieldSpeedUnit].value.p)),
            u"厘米/秒");
  // Storing in centimetres gives back the stored values.
  LoadStorePreferencePage(&c, kPrefPageSystem, kPageStore);
  // The store has to convert from the unit now shown: 2.8575 centimetres a second is 108 pixels,
  // which is 1.188 again. Taken as pixels, the same number would store a far slower speed.
  EXPECT_NEAR(c.working.motionSpeed, 1.188, 1e-12);
  EXPECT_EQ(c.working.screenResolution, 96);
  EXPECT_FALSE(c.resolutionChanged);
}

TEST_F(PreferencePages, OnlyAResolutionMoreThanOneAwayIsStored) {
  // Inches show the resolution per inch, so the numbers below compare directly with the stored 96.
  c.working.doc.distanceUnit = 2;
  c.working.screenResolution = 96;
  // shown pixels per inch, stored, changed
  const struct {
    double shown;
    int32_t stored;
    bool changed;
  } rows[] = {{96.0, 96, false},
              {96.9, 96, false},
              {95.2, 96, false},
              {120.4, 120, true},
              {97.6, 98, true}};
  // 96.9 and 95.2 lie within one of 96 and leave the record alone. 97.6 is 1.6 away, so it is
  // rounded to 98 and flagged as changed.
  for (const auto& row : rows) {
    c.working.screenResolution = 96;
    // Cleared for each row, so that a flag raised by an earlier one is not taken for this row's
    // result.
    c.resolutionChanged = false;
    PreparePreferencePages(&c, true);
    Page(kPrefPageSystem)[kSystemFieldResolution].value.d = row.shown;
    LoadStorePreferencePage(&c, kPrefPageSystem, kPageStore);
    EXPECT_EQ(c.working.screenResolution, row.stored) << row.shown;
    EXPECT_EQ(c.resolutionChanged, row.changed) << row.shown;
  }
}

// Any positive setting shows entry 1, and that entry stores 2, so 1 and 7 both come back as 2.
// Zero and negative settings show entry 0 and store 0.
TEST_F(PreferencePages, AccelerationWithoutDirect3D) {
  // stored, entry shown, stored back
  for (const auto& [stored, entry, back] :
       {std::tuple{0, 0, 0}, {1, 1, 2}, {2, 1, 2}, {7, 1, 2}, {-3, 0, 0}}) {
    c.working.graphicsAcceleration = stored;
    PreparePreferencePages(&c, true);
    EXPECT_EQ(Page(kPrefPageSystem)[kSystemFieldAcceleration].value.i, entry) << stored;
    LoadStorePreferencePage(&c, kPrefPageSystem, kPageStore);
    EXPECT_EQ(c.working.graphicsAcceleration, back) << stored;
  }
}

TEST_F(PreferencePages, TheLanguageListHoldsOnlyConvertibleCodePagesInNumericOrder) {
  const std::vector<LanguageRow> rows = LanguageList();
  ASSERT_GT(rows.size(), 3u);
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::u16string& a = rows[i - 1].name;
    const std::u16string& b = rows[i].name;
    // Numbers first: "437 …" before "1252 …".
    const auto number = [](const std::u16string& s) {
      // stoul reads the leading digits and stops at the first other character, so the rest of the
      // name does not matter. Compared as text, "1252" would sort before "437".
      return std::stoul(std::string(s.begin(), s.end()));
    };
    EXPECT_LE(number(a), number(b)) << i;
  }
  // Every offered charset shows the row of its code page, also one whose
  // code page another row stands for.
  for (int32_t charset = 0; charset < kCharsetCount; ++charset) {
    const uint32_t codePage = CharsetCodePage(charset);
    const CodePageEntry& entry = CharsetTable()[static_cast<size_t>(charset)];
    // Charsets that are not offered, have no code page or cannot be converted are left out, since
    // the list need not hold a row for them.
    if (entry.offered == 0 || codePage == 0 || !CodePageSupported(codePage)) continue;
    c.working.legacyCodePage = charset;
    PreparePreferencePages(&c, true);
    const int32_t shown = Page(kPrefPageSystem)[kSystemFieldLanguage].value.i;
    ASSERT_LT(static_cast<size_t>(shown), c.languages.size()) << charset;
    // Code pages are compared, not charset indexes: charsets that share a code page are
    // represented by one row, which may carry another charset's index.
    EXPECT_EQ(CharsetCodePage(c.languages[static_cast<size_t>(shown)].charset), codePage)
        << charset;
  }
  // A stored index that the list does not hold shows the first entry, and
  // an entry past the list stores the default.
  c.working.legacyCodePage = 200;
  PreparePreferencePages(&c, true);
  EXPECT_EQ(Page(kPrefPageSystem)[kSystemFieldLanguage].value.i, 0);
  Page(kPrefPageSystem)[kSystemFieldLanguage].value.i = 9999;
  LoadStorePreferencePage(&c, kPrefPageSystem, kPageStore);
  EXPECT_GE(c.working.legacyCodePage, 0);
  EXPECT_LT(c.working.legacyCodePage, 135);
}

TEST_F(PreferencePages, ARecordFromADamagedFileLoadsWithinTheControls) {
  Preferences& p = c.working;
  p.doc.distanceUnit = 9;
  p.doc.angleUnit = -4;
  p.doc.precision = {255, -1, 6};
  p.doc.fadeTime = 99;
  // NaN fails every ordered comparison, so a clamp made only of "less than" and "greater than"
  // tests would let it through to the control.
  p.polygonOpacity = std::nanf("");
  p.infoObjectKind = 5;
  p.markerInk = -1;
  p.markerWidth = 4;
  p.clipboardBitmapOnly = 3;
  p.maxLocusSamples = 900000;
  p.locusSamples = 5;
  p.maxIterationSamples = -2;
  p.motionSpeed = std::nan("");
  PreparePreferencePages(&c, true);
  for (int32_t page = 0; page < kPreferencePageCount; ++page) {
    const DialogField* f = Page(page);
    for (int32_t i = 0; i < PreferenceFieldCount(page); ++i) {
      SCOPED_TRACE(::testing::Message() << page << "," << i);
      switch (f[i].kind) {
        case kFieldInteger:
          EXPECT_GE(f[i].value.i, f[i].lower);
          EXPECT_LE(f[i].value.i, f[i].upper);
          break;
        case kFieldRadioGroup:
          EXPECT_GE(f[i].value.i, 0);
          EXPECT_LE(f[i].value.i, f[i].upper);
          break;
        case kFieldSelectionAlt:
        case kFieldSelection:
          EXPECT_GE(f[i].value.i, 0);
          // Selection fields are checked against fixed bounds here, not their own upper limit. The
          // system page gets the wide one because it holds the language list.
          EXPECT_LE(f[i].value.i, page == kPrefPageSystem ? 200 : 5);
          break;
        case kFieldReal:
          EXPECT_TRUE(std::isfinite(f[i].value.d));
          break;
        default:
          break;
      }
    }
  }
  EXPECT_EQ(Page(kPrefPageUnits)[1].value.i, 5);
  // The 99 is limited to 16, the fastest setting, which is slider position 0.
  EXPECT_EQ(Page(kPrefPageColor)[kColorFieldSpeed].value.i, 0);
}

TEST_F(PreferencePages, ResetGivesTheDefaultsAndBothScopesWhenTheyMayBeChosen) {
  c.scopeAvailable = true;
  c.scope = kApplyToSketch;
  c.working.doc.distanceUnit = 2;
  c.working.maxLocusSamples = 1000;
  // The array starts zeroed, so the bytes after the terminator are defined and the comparison of
  // whole arrays below is meaningful.
  const std::array<char, kToolFolderSize> folder = [] {
    std::array<char, kToolFolderSize> f{};
    std::strcpy(f.data(), "/tmp/tools");
    return f;
  }();
  c.working.toolFolder = folder;
  // The pages are loaded with the altered values before the reset, so the field checks below prove
  // that the reset reloads them too.
  PreparePreferencePages(&c, true);
  ResetAllPreferences(&c);
  EXPECT_EQ(c.scope, kApplyToBoth);
  EXPECT_EQ(c.working.doc.distanceUnit, 1);
  EXPECT_EQ(Page(kPrefPageUnits)[0].value.i, 1);
  EXPECT_EQ(Page(kPrefPageSampling)[kSamplingFieldMaxLocus].value.i, 250000);
  EXPECT_EQ(c.working.toolFolder, folder);  // the folder is no preference to reset
  // With no choice of scope on offer, a reset must leave the scope as it was.
  c.scopeAvailable = false;
  c.scope = kApplyToNewSketches;
  ResetAllPreferences(&c);
  EXPECT_EQ(c.scope, kApplyToNewSketches);
}

TEST_F(PreferencePages, StoringTheSystemPageGivesTheColourMenuItsCustomColours) {
  // The environment as the program installs it: the colour menus' table.
  InstallCustomColorEnvironment(ProgramModules());
  PreparePreferencePages(&c, true);
  auto* record = static_cast<CustomColorRecord*>(
      const_cast<void*>(Page(kPrefPageSystem)[kSystemFieldCustomColors].value.p));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->count, 16u);
  record->colors[0] = 0x010203;
  record->colors[15] = 0x0A0B0C;
  LoadStorePreferencePage(&c, kPrefPageSystem, kPageStore);
  // The store takes the record away from the field, so the pointer obtained above must not be used
  // after it.
  EXPECT_EQ(Page(kPrefPageSystem)[kSystemFieldCustomColors].value.p, nullptr);
  EXPECT_EQ(CustomColorTable()[0], 0x010203u);
  EXPECT_EQ(CustomColorTable()[15], 0x0A0B0Cu);
  // The preference file writes the environment's block.
  const uint32_t* kept = DocumentEnv().CustomColors();
  ASSERT_NE(kept, nullptr);
  // The block starts with its count, which shifts the colours by one: colors[0] is at index 1 and
  // colors[15] at index 16.
  EXPECT_EQ(kept[0], 16u);
  EXPECT_EQ(kept[1], 0x010203u);
  EXPECT_EQ(kept[16], 0x0A0B0Cu);
  // Both colour tables are reached without the context and would otherwise carry these colours
  // into later tests.
  SetCustomColors(nullptr);
  DocumentEnv().SetCustomColors(nullptr);
}

// The setting is limited to -16 through 16 on either side of zero: -20 becomes -16 and stays off,
// and 30 becomes 16.
TEST(PreferenceRecord, TheFadeSettingKeepsItsSign) {
  for (const auto& [in, out] :
       {std::pair{-20, -16}, {-16, -16}, {-3, -3}, {0, 0}, {5, 5}, {30, 16}}) {
    Preferences p;
    p.doc.fadeTime = in;
    ClampPreferences(&p);
    EXPECT_EQ(p.doc.fadeTime, out) << in;
  }
}

}  // namespace
}  // namespace vel
