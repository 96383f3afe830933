// The font table built from enumerated faces, face lookup, file font
// names, coverage of special characters, recent fonts, size steps and the
// colours of text styles.
#include "text/font_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/engine_init.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "text/text_colors.h"

namespace vel {
namespace {

// Builds font tables from made-up faces and checks lookup, file names, symbol coverage and recent
// fonts, then size steps and colours without a table. A table is made by beginning it, adding
// faces, setting the dialog substitutes and finishing it; lookups come after that. Entry 0 holds
// the default face, the sorted faces follow from 1, and font numbers in files are the entry index
// plus one. The table, the custom colours and the glyph query's variables outlive a single test,
// so tests clear or restore them.
EnumeratedFace Face(const char16_t* name, uint32_t type = kTrueTypeFontType,
                    uint8_t pitchAndFamily = kVariablePitch | kFamilySwiss) {
  EnumeratedFace f;
  f.name = name;
  f.fontType = type;
  f.pitchAndFamily = pitchAndFamily;
  return f;
}

std::vector<std::u16string> Names() {
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < FontTableSize(); ++i) names.push_back(FontTableEntryAt(i)->faceName);
  return names;
}

// StringList::SymbolName with three named symbols.
class SymbolNames : public CommandServices {
 public:
  // Even items are names and odd items their characters, so item 3 is "π" and returns 1. Another
  // list or an item outside 0 to 5 gives an empty string and 0. At most capacity - 1 units are
  // copied because the closing zero is written in any case; capacity must therefore be at least 1.
  int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity) override {
    static const char16_t* const kPairs[] = {u"{alpha}", u"α", u"{pi}", u"π", u"{angle}", u"∠"};
    const char16_t* text =
        list == StringList::SymbolName && item >= 0 && item < 6 ? kPairs[item] : u"";
    int32_t n = 0;
    while (text[n] != 0 && n < capacity - 1) {
      out[n] = text[n];
      ++n;
    }
    out[n] = 0;
    return n;
  }
};

class FontTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearFontTable(); }
  void TearDown() override { ClearFontTable(); }
  // Starts a new table, so a test may call this repeatedly and see just the faces of the last
  // call. The faces have to be in before FinishFontTable, as the sorted order and the default face
  // depend on the whole set.
  void Build(const std::vector<EnumeratedFace>& faces) {
    BeginFontTable(kAnsiCharset);
    for (const EnumeratedFace& f : faces) ASSERT_TRUE(AddEnumeratedFont(f));
    SetDialogFontSubstitutes(u"Microsoft Sans Serif", u"Tahoma");
    FinishFontTable();
  }
};

TEST_F(FontTableTest, FacesAreSortedAndMergedOnce) {
  // Six faces go in and five entries come out. The two Courier faces merge, the empty name is
  // accepted but not listed, "Arial" and "arial" stay apart, and the first face appears twice: as
  // entry 0 and at its sorted place.
  Build({Face(u"Times New Roman", kTrueTypeFontType, kVariablePitch | kFamilyRoman),
         Face(u"Courier", kRasterFontType), Face(u"Arial"), Face(u"arial"),
         Face(u"Courier", kTrueTypeFontType, kFixedPitch | kFamilyModern), Face(u"")});
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Times New Roman", u"Arial", u"Courier",
                                                  u"Times New Roman", u"arial"}))
      << "entry 0 is the first face; then code-unit order, case-sensitive";
  const FontTableEntry* courier = FontTableEntryAt(2);
  EXPECT_EQ(courier->fontType, kTrueTypeFontType) << "the TrueType face replaces the raster one";
  EXPECT_EQ(courier->flags, kFontFlagFixedPitch);
  EXPECT_EQ(FontTableEntryAt(3)->flags, kFontFlagSerif);
  EXPECT_EQ(FindFontFace(u"ARIAL"), 1) << "lookup ignores case and finds the first";
  EXPECT_EQ(FindFontFace(u"arial"), 1);
  // 0 is also the index of the default face, so a caller cannot tell from the result alone that a
  // face was not found.
  EXPECT_EQ(FindFontFace(u"Helvetica"), 0);
  // This is the sorted position of the face that entry 0 repeats, here Times New Roman at 3, and
  // not 0 itself.
  EXPECT_EQ(DefaultFaceIndex(), 3);
  EXPECT_EQ(ArialFaceIndex(), 1);
  EXPECT_EQ(TimesFaceIndex(), 3);
  EXPECT_EQ(SymbolFaceIndex(), 1) << "1 when the Symbol face is not installed";
}

TEST_F(FontTableTest, TheDefaultFaceIsTahomaElseSystemElseTheFirst) {
  Build({Face(u"Zeta"), Face(u"System"), Face(u"Tahoma"), Face(u"Alpha")});
  EXPECT_EQ(FontTableEntryAt(0)->faceName, u"Tahoma");
  // Sorted, the faces are Alpha 1, System 2, Tahoma 3 and Zeta 4, so Tahoma's own place is 3.
  EXPECT_EQ(DefaultFaceIndex(), 3);
  Build({Face(u"Zeta"), Face(u"System"), Face(u"Alpha")});
  EXPECT_EQ(FontTableEntryAt(0)->faceName, u"System");
  Build({Face(u"Zeta"), Face(u"Alpha")});
  EXPECT_EQ(FontTableEntryAt(0)->faceName, u"Zeta");
  EXPECT_EQ(DefaultFaceIndex(), 2);
}

TEST_F(FontTableTest, FlagsOfAnEntry) {
  struct Case {
    uint8_t charSet;
    uint8_t pitchAndFamily;
    int32_t weight;
    bool italic;
    uint16_t flags;
  } cases[] = {
      {kAnsiCharset, kVariablePitch | kFamilyRoman, 400, false, kFontFlagSerif},
      {kAnsiCharset, kVariablePitch | kFamilyScript, 400, false, kFontFlagScript},
      {kAnsiCharset, kFixedPitch | kFamilyModern, 400, false, kFontFlagFixedPitch},
      {kAnsiCharset, kFixedPitch | kFamilyRoman, 400, false, kFontFlagSerif},
      {kSymbolCharset, kVariablePitch, 700, true,
       kFontFlagSymbol | kFontFlagBold | kFontFlagItalic},
      {kAnsiCharset, kVariablePitch | kFamilySwiss, 300, false, kFontFlagLight},
      {kAnsiCharset, kVariablePitch | kFamilySwiss, 0, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontFlagsOf(c.charSet, c.pitchAndFamily, c.weight, c.italic), c.flags)
        << int(c.pitchAndFamily) << " " << c.weight;
  }
  EXPECT_EQ(CharsetForCodePage(936), 134);
  EXPECT_EQ(CharsetForCodePage(1252), 0);
  EXPECT_EQ(CharsetForCodePage(437), 0);
}

TEST_F(FontTableTest, FaceListsAndDialogFaces) {
  Build({Face(u"Arial"), Face(u"Tahoma"), Face(u"Segoe UI|x")});
  EXPECT_EQ(FindFontFace(u"MS Shell Dlg 2"), FindFontFace(u"Tahoma"))
      << "the dialog face is looked up as its substitute";
  EXPECT_EQ(FindFontFace(u"MS Shell Dlg"), 0) << "its substitute is not installed";
  // The names are tried from left to right and the first installed one wins, so Verdana is passed
  // over and Arial is taken before Tahoma.
  EXPECT_EQ(FindFontFaceList(u"Verdana|Arial|Tahoma"), FindFontFace(u"Arial"));
  // A leading bar makes the rest one single name. Without it, "Segoe UI|x" would be split at its
  // own bar.
  EXPECT_EQ(FindFontFaceList(u"|Segoe UI|x"), FindFontFace(u"Segoe UI|x"));
  EXPECT_EQ(FindFontFaceList(u"Verdana"), 0);
  EXPECT_EQ(GetUIFontFace(), u"Arial");
  Build({Face(u"Tahoma")});
  // The result is a name and not an index, and it need not be in the table: just Tahoma is
  // installed here.
  EXPECT_EQ(GetUIFontFace(), u"MS Sans Serif");
}

TEST_F(FontTableTest, NamesInFiles) {
  Build({Face(u"Arial"), Face(u"Times New Roman", kTrueTypeFontType, kVariablePitch | kFamilyRoman),
         Face(u"宋体", kTrueTypeFontType, kFixedPitch | kFamilyModern)});
  // P 1 is entry 0, the default face (Arial, the first enumerated).
  uint8_t buffer[64] = {};
  // A null buffer asks for the size alone. Arial needs 5 name bytes, a closing zero and 4 more,
  // two of which are the flags in front of the name.
  EXPECT_EQ(GetFaceNameNarrow(1, nullptr), 5 + 1 + 4);
  const int32_t p = FindFontFace(u"宋体") + 1;
  ASSERT_EQ(GetFaceNameNarrow(p, buffer), 6 + 1 + 4);
  // The flags come first as 16 bits, low byte first, so the name starts at offset 2. It is UTF-8,
  // which makes the two characters 6 bytes long.
  EXPECT_EQ(buffer[0], kFontFlagFixedPitch);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer + 2)), "宋体");
  EXPECT_EQ(GetFaceNameNarrow(0, nullptr), GetFaceNameNarrow(1, nullptr));
  EXPECT_EQ(GetFaceNameNarrow(FontTableSize() + 1, buffer), 0) << "P beyond the table";
  std::string name;
  uint16_t flags = 0;
  ASSERT_TRUE(FaceNameForFile(TimesFaceIndex() + 1, &name, &flags));
  EXPECT_EQ(name, "Times New Roman");
  EXPECT_EQ(flags, kFontFlagSerif);

  struct Case {
    const char* name;
    int16_t p;
  } cases[] = {
      {"times new roman", static_cast<int16_t>(TimesFaceIndex() + 1)},
      {"宋体", static_cast<int16_t>(p)},
      {"Geneva", static_cast<int16_t>(ArialFaceIndex() + 1)},
      {"TIMES", static_cast<int16_t>(TimesFaceIndex() + 1)},
      {"Arial", 1},  // entry 0 is searched first
      {"Comic Sans MS", 1},
      {"", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupFileFont(c.name, std::string(c.name).size()), c.p) << c.name;
  }
  const char cut[] = {'A', 'r', 'i', 'a', 'l', 'x'};
  EXPECT_EQ(LookupFileFont(cut, 5), 1) << "the name ends with the record";
  // 0xC3 must be followed by a continuation byte and 0x28 is not one, so this is not valid UTF-8.
  // Such a name gets the default face and no error.
  const char bad[] = {'\xC3', '\x28'};
  EXPECT_EQ(LookupFileFont(bad, 2), 1);
}

// A face that shows every character but the listed ones.
std::u16string g_missing;
bool g_queryWorks = true;
// Answers with one flag per character, in the order of chars. Returning false means there is no
// answer, and shown is then left untouched. What it reports is set through the two variables
// above, which a test must put back when done.
bool Query(const FontTableEntry&, const std::u16string& chars, std::vector<bool>* shown) {
  if (!g_queryWorks) return false;
  shown->clear();
  for (char16_t c : chars) shown->push_back(g_missing.find(c) == std::u16string::npos);
  return true;
}

TEST_F(FontTableTest, CoverageOfSymbolsAndNames) {
  // The table is built before the string catalogue is installed: the
  // names are read when they are first needed.
  LoadSymbolNames();
  SymbolNames names;
  ProgramModules().Service<CommandServices>().Install(&names);
  ProgramModules().Hooks<GlyphQueryHook>().Install({Query});
  Build({Face(u"Arial"), Face(u"Old", kRasterFontType), Face(u"Full")});
  const int32_t arial = FindFontFace(u"Arial");
  const int32_t old = FindFontFace(u"Old");
  const int32_t full = FindFontFace(u"Full");

  // Set before the first question about a face, because that question fixes the face's coverage.
  g_missing = u"∠π";
  EXPECT_EQ(SymbolCodeForChar(u'∠', arial), 208);
  EXPECT_EQ(SymbolCodeForChar(u'π', arial), 112);
  EXPECT_EQ(SymbolCodeForChar(u'α', arial), 0) << "shown by the face";
  std::u16string name;
  EXPECT_TRUE(SymbolNameForChar(u'∠', arial, &name));
  EXPECT_EQ(name, u"{angle}");
  EXPECT_FALSE(SymbolNameForChar(u'α', arial, &name));
  EXPECT_FALSE(SymbolNameForChar(u'x', arial, &name)) << "not a named symbol";
  // A raster face sends every character past 255 to the Symbol font once
  // any is missing.
  EXPECT_EQ(SymbolCodeForChar(u'α', old), 97);
  EXPECT_EQ(SymbolCodeForChar(u'(', old), 0);

  // Coverage is built once per face: later answers do not ask again.
  g_missing.clear();
  EXPECT_EQ(SymbolCodeForChar(u'∠', arial), 208);
  // Full was not asked about before g_missing was cleared, so its coverage is built now and finds
  // nothing missing, while Arial above keeps its earlier answer.
  EXPECT_EQ(SymbolCodeForChar(u'∠', full), 0);
  EXPECT_FALSE(SymbolNameForChar(u'∠', full, &name)) << "a face showing every name needs none";

  // A new table drops the coverage held for the old faces, so the query is asked again and its
  // failure can show. Entry 1 is the sorted place of the single face.
  Build({Face(u"Broken")});
  g_queryWorks = false;
  EXPECT_EQ(SymbolCodeForChar(u'∠', 1), 0) << "no substitutes when the query fails";
  EXPECT_TRUE(SymbolNameForChar(u'α', 1, &name)) << "... and named characters count as not shown";
  g_queryWorks = true;
}

// The table lives as long as the process, the query only as long as the
// modules that answer it: coverage read before any answer is not kept.
TEST_F(FontTableTest, CoverageReadBeforeAQueryIsAnsweredIsAskedAgain) {
  SymbolNames names;
  ProgramModules().Service<CommandServices>().Install(&names);
  Build({Face(u"Arial")});
  const int32_t arial = FindFontFace(u"Arial");
  g_missing = u"∠";
  // This answer must not be stored as coverage: the same question two lines on has to return 208
  // once the hook is installed.
  EXPECT_EQ(SymbolCodeForChar(u'∠', arial), 0) << "nothing known without a query";
  ProgramModules().Hooks<GlyphQueryHook>().Install({Query});
  EXPECT_EQ(SymbolCodeForChar(u'∠', arial), 208);
  g_missing.clear();
}

TEST_F(FontTableTest, TheSymbolCharacterList) {
  const std::u16string& list = SymbolCharacterList();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), u'\u00A0') << "code 32 comes first";
  EXPECT_EQ(list.back(), u'\u2013');
  EXPECT_EQ(list.find(u'\u25B3'), std::u16string::npos) << "codes past 255 are not listed";
}

std::vector<int32_t> g_events;
void OnRecent(void*, void*, int32_t event) {
  g_events.push_back(event);
}

TEST_F(FontTableTest, RecentFontsKeepTheLastSix) {
  // The names are already in order, so A to G are entries 1 to 7, and entry 0 repeats A.
  Build({Face(u"A"), Face(u"B"), Face(u"C"), Face(u"D"), Face(u"E"), Face(u"F"), Face(u"G")});
  ListenerNode* listener = AddRecentFontsListener(nullptr, OnRecent);
  ASSERT_NE(listener, nullptr);
  g_events.clear();
  for (int32_t index : {5, 2, 7, 1, 3, 4}) MarkFontRecentlyUsed(index);
  EXPECT_EQ(RecentFontCount(), 6);
  EXPECT_EQ(g_events, (std::vector<int32_t>{5, 2, 7, 1, 3, 4}));
  auto order = [] {
    std::vector<int32_t> out;
    for (int32_t n = 0; n < RecentFontCount(); ++n)
      out.push_back(GetRecentFontEntry(n)->entryIndex);
    return out;
  };
  EXPECT_EQ(order(), (std::vector<int32_t>{1, 2, 3, 4, 5, 7})) << "listed by sort value";
  EXPECT_EQ(std::u16string(GetRecentFontEntry(0)->faceName), u"A");
  // Font 5 had the oldest stamp. Marking it again makes 2 the oldest, which is why the next new
  // font pushes out 2 and not 5.
  MarkFontRecentlyUsed(5);  // already listed: only its stamp changes
  EXPECT_EQ(order(), (std::vector<int32_t>{1, 2, 3, 4, 5, 7}));
  EXPECT_EQ(g_events.size(), 6u) << "no change to tell";
  MarkFontRecentlyUsed(6);  // replaces the least recently used: 2
  EXPECT_EQ(order(), (std::vector<int32_t>{1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(g_events.back(), 6);
  EXPECT_EQ(GetRecentFontEntry(6), nullptr);
  EXPECT_EQ(GetRecentFontEntry(-1), nullptr);
  // Taken out at the end so that later changes to the recent fonts no longer reach g_events.
  ListenerList::Remove(listener);
  ListenerList::Purge(RecentFontListeners());
}

TEST(FontSizeTest, StepsUpAndDown) {
  struct Case {
    int32_t size;
    int32_t direction;
    int32_t result;
  } cases[] = {
      {8, 1, 9},      {11, 1, 12},   {72, 1, 128}, {100, 1, 128}, {6, 1, 8},
      {128, 1, 128},  {200, 1, 200}, {9, -1, 8},   {13, -1, 12},  {128, -1, 72},
      {200, -1, 128}, {8, -1, 8},    {5, -1, 5},   {200, 0, 200}, {13, 0, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepFontSize(c.size, c.direction), c.result) << c.size << " " << c.direction;
  }
}

TEST(TextColorTest, StyleColours) {
  TextStyle style;
  uint32_t colour = 0;
  EXPECT_EQ(GetTextStyleColor(style, &colour), 0);
  EXPECT_EQ(colour, kNoTextColor);
  // A component of 0 stands for no colour, so black is stored as 1, 1, 1 and read back as 0. The
  // return value tells the two apart: 0 without a colour, 1 with one.
  SetTextStyleColor(&style, 0, 0, 0);
  EXPECT_EQ(style.red, 1);
  EXPECT_EQ(style.green, 1);
  EXPECT_EQ(style.blue, 1);
  EXPECT_EQ(GetTextStyleColor(style, &colour), 1);
  EXPECT_EQ(colour, 0u);
  SetTextStyleColor(&style, 255, 128, 1);
  GetTextStyleColor(style, &colour);
  // Red is the low byte and blue the high one: 255, 128, 1 gives 0x0180FF. The blue 1 stays 1 here
  // because the three components are not all 1.
  EXPECT_EQ(colour, 0x0180FFu);
  const uint8_t a[3] = {200, 100, 0};
  const uint8_t b[3] = {0, 50, 255};
  uint8_t out[3] = {};
  // The factor is the share of the first colour: 0.25 * 200 + 0.75 * 0 = 50, then 25 + 37.5 = 62.5
  // stored as 62, and 191.25 stored as 191.
  BlendColorBytes(out, a, b, 0.25);
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[1], 62);
  EXPECT_EQ(out[2], 191);
}

TEST(TextColorTest, CustomColours) {
  EXPECT_EQ(CustomColorTable()[8], 138u | (102u << 8) | (217u << 16));
  uint32_t* defaults = NewDefaultCustomColors();
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults[0], 16u);
  EXPECT_EQ(SetCustomColors(defaults), 16);
  // A record is a count followed by that many colours, so 20 words hold 19. SetCustomColors keeps
  // this very pointer, so the test does not free it.
  auto* mine = static_cast<uint32_t*>(AllocWithReserve(sizeof(uint32_t) * 20, 0));
  mine[0] = 19;
  for (uint32_t i = 1; i < 20; ++i) mine[i] = i;
  EXPECT_EQ(SetCustomColors(mine), 16) << "at most 16 are taken";
  EXPECT_EQ(RetainedCustomColors(), mine);
  EXPECT_EQ(CustomColorTable()[15], 16u);
  EXPECT_EQ(SetCustomColors(mine), 16) << "the record held is not freed twice";
  // Null lets go of the record and returns 0 colours. The separate table is not cleared, so code
  // that reads colours from it goes on working.
  EXPECT_EQ(SetCustomColors(nullptr), 0);
  EXPECT_EQ(RetainedCustomColors(), nullptr);
  EXPECT_EQ(CustomColorTable()[15], 16u) << "the table keeps its colours";
}

// A colour dialog's edit changes the table and the record the preference
// file writes; a record read with fewer colours grows to all 16 when a
// colour beyond it changes, keeping the others.
TEST(TextColorTest, OneCustomColourChangesTableAndRecord) {
  ASSERT_EQ(SetCustomColors(NewDefaultCustomColors()), 16);
  SetCustomColor(2, 0xFF123456u);
  EXPECT_EQ(CustomColorTable()[2], 0x123456u) << "only the colour bytes";
  EXPECT_EQ(RetainedCustomColors()[1 + 2], 0x123456u);
  auto* two = static_cast<uint32_t*>(AllocWithReserve(sizeof(uint32_t) * 3, 0));
  two[0] = 2;
  two[1] = 7;
  two[2] = 8;
  ASSERT_EQ(SetCustomColors(two), 2);
  SetCustomColor(1, 9);
  EXPECT_EQ(RetainedCustomColors(), two) << "within the record: changed in place";
  EXPECT_EQ(two[2], 9u);
  // Index 5 lies beyond the two colours held, so a 16-colour record takes the place of two, which
  // is not used after this. Its first two colours are 7 and 9, and index 2 comes from the table,
  // where the earlier change still stands.
  SetCustomColor(5, 0x0000FFu);
  const uint32_t* grown = RetainedCustomColors();
  ASSERT_NE(grown, nullptr);
  ASSERT_EQ(grown[0], 16u);
  EXPECT_EQ(grown[1 + 0], 7u);
  EXPECT_EQ(grown[1 + 1], 9u);
  EXPECT_EQ(grown[1 + 2], 0x123456u) << "the table's colour beyond the short record";
  EXPECT_EQ(grown[1 + 5], 0x0000FFu);
  // One step outside either end of 0 to 15; both calls must leave the table as it was, which the
  // last colour shows.
  for (int32_t bad : {-1, 16}) SetCustomColor(bad, 1);
  EXPECT_EQ(CustomColorTable()[15], 128u | (128u << 8) | (128u << 16));
  SetCustomColors(nullptr);
}

TEST(TextColorTest, SketchColourScheme) {
  const uint32_t highlight = 0x00FF00FFu;
  // The two backgrounds differ by one step of blue, 87 against 88, and lie on either side of the
  // limit between dark and light. The dark one gets white ink and the light one black.
  SketchColorSet dark = ColorSchemeFor(100 | (100 << 8) | (87 << 16), highlight);
  EXPECT_EQ(dark.ink, 0xFFFFFFu);
  EXPECT_EQ(dark.markColour, 5u | (250u << 8) | (250u << 16));
  SketchColorSet light = ColorSchemeFor(100 | (100 << 8) | (88 << 16), highlight);
  EXPECT_EQ(light.ink, 0u);
  EXPECT_EQ(light.markColour, 250u | (5u << 8) | (5u << 16));
  // Each channel is the mean of highlight and background with the half dropped: red (255 + 100) /
  // 2 = 177, green (0 + 100) / 2 = 50, blue (255 + 88) / 2 = 171.
  EXPECT_EQ(light.highlightOnBackground,
            ((255u + 100) / 2) | (50u << 8) | (((255u + 88) / 2) << 16));
  Sketch sketch(ProgramModules());
  // The scheme takes its background from colour 7 of the sketch defaults and its highlight from
  // colour 6. White is on the light side, so the ink comes out as 0.
  sketch.defaults.colors[7] = 0xFFFFFF;
  sketch.defaults.colors[6] = highlight;
  SketchColorSet scheme;
  GetSketchColorScheme(&sketch, &scheme);
  EXPECT_EQ(scheme.background, 0xFFFFFFu);
  EXPECT_EQ(scheme.highlight, highlight);
  EXPECT_EQ(scheme.ink, 0u);
}

}  // namespace
}  // namespace vel
