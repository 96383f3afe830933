// The font table built from the installed faces (the set-up script
// installs DejaVu, Liberation and Noto CJK), with the stand-ins for the
// Windows faces documents name, and the fonts it makes.
#include <gtest/gtest.h>

#include <QFontInfo>

#include "engine/services/shell_services.h"
#include "engine/strings/charset.h"
#include "layout_fixture.h"
#include "render/font_fallback.h"
#include "render/style_fonts.h"
#include "text/font_table.h"
#include "text/font_table_qt.h"

namespace vel {
namespace {

using testing_text::LayoutFixture;

// Checks lookups in the font table by face name, the fonts and colours derived from a text style,
// and the codes used for characters a face lacks. The tests go from a face name to a table index,
// and from there to an entry or to a style's font number, which is the index plus one. The fixture
// supplies the device context `dc` and makes the styles; the expectations hold only where the
// named faces are installed.
class FontTableQtTest : public LayoutFixture {};

const FontTableEntry& EntryOf(const char16_t* face) {
  const FontTableEntry* e = FontTableEntryAt(FindFontFace(face));
  EXPECT_NE(e, nullptr);
  return *e;
}

TEST_F(FontTableQtTest, InstalledFacesAndStandIns) {
  // Entry 0 holds the default face, so Liberation Sans must be found after it. The fatal assertion
  // ends the test before the cases rely on that face.
  ASSERT_GT(FindFontFace(u"Liberation Sans"), 0);
  struct Case {
    const char16_t* face;
    const char16_t* drawFace;
    uint16_t flags;
  } cases[] = {
      {u"Liberation Sans", u"Liberation Sans", 0},
      {u"DejaVu Serif", u"DejaVu Serif", kFontFlagSerif},
      {u"DejaVu Sans Mono", u"DejaVu Sans Mono", kFontFlagFixedPitch},
      {u"Arial", u"Liberation Sans", 0},
      {u"Times New Roman", u"Liberation Serif", kFontFlagSerif},
      {u"Symbol", u"DejaVu Sans", kFontFlagSerif | kFontFlagSymbol},
      {u"宋体", u"Noto Serif CJK SC", kFontFlagFixedPitch},
  };
  // An entry keeps the name a document asks for in `faceName` and the installed face that draws it
  // in `drawFace`: Arial stays Arial here but is drawn with Liberation Sans.
  for (const Case& c : cases) {
    const FontTableEntry& e = EntryOf(c.face);
    EXPECT_EQ(e.faceName, c.face);
    EXPECT_EQ(e.drawFace, c.drawFace);
    EXPECT_EQ(e.flags, c.flags);
  }
  EXPECT_EQ(EntryOf(u"Symbol").charSet, kSymbolCharset);
  // A face is met first under the program's character set when it has it.
  const uint8_t ui = CharsetForCodePage(CharsetCodePage(ShellSvc().GetUiCodePageIndex()));
  EXPECT_EQ(EntryOf(u"Noto Sans CJK SC").charSet, ui == 134 ? 134 : kAnsiCharset);
  // The first comparison is entry 1 with entry 2, because the default face at 0 stands outside the
  // sorted order. The strict comparison also rules out the same name twice.
  for (int32_t i = 2; i < FontTableSize(); ++i) {
    EXPECT_LT(FontTableEntryAt(i - 1)->faceName, FontTableEntryAt(i)->faceName);
  }
  EXPECT_EQ(FontTableEntryAt(0)->faceName, u"Tahoma") << "the default face";
  EXPECT_EQ(DefaultFaceIndex(), FindFontFace(u"Tahoma"));
  EXPECT_EQ(SymbolFaceIndex(), FindFontFace(u"Symbol"));
  EXPECT_EQ(ArialFaceIndex(), FindFontFace(u"Arial"));
  EXPECT_EQ(FindFontFace(u"MS Shell Dlg"), FindFontFace(u"Microsoft Sans Serif"));
  // The result is numbered like a style's font, one above the table index, hence the + 1.
  EXPECT_EQ(LookupFileFont("Geneva", 6), ArialFaceIndex() + 1);
  EXPECT_EQ(GetUIFontFace(), u"Arial");
}

TEST_F(FontTableQtTest, FontsOfStyles) {
  TextStyle s = testing_text::BlackStyle(24);
  s.font = testing_text::FontOf(u"宋体");
  EXPECT_EQ(TextFontForStyle(s).family(), QStringLiteral("Noto Serif CJK SC"));
  EXPECT_EQ(CreateStyleFontInSymbolFace(s).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(CreateStyleFontInSymbolFace(s).pixelSize(), 24);
  EXPECT_EQ(FallbackFaces().front(), QStringLiteral("DejaVu Sans")) << "the Symbol face first";
  // Narrow and wide text from the face's average character width.
  s.font = testing_text::FontOf(u"Arial");
  const FontDescription normal = FontDescriptionForStyle(s);
  EXPECT_EQ(normal.width, 0);
  EXPECT_EQ(normal.height, -24);
  EXPECT_EQ(normal.faceName, u"Arial");
  s.width = 2;
  const FontDescription narrow = FontDescriptionForStyle(s);
  s.width = 3;
  const FontDescription wide = FontDescriptionForStyle(s);
  // The expected widths come from the normal font's average character width in rounded integer
  // arithmetic, 8/10 for narrow and 5/4 for wide. With an average of 11, narrow is 93 / 10 = 9 and
  // wide is 57 / 4 = 14.
  const int32_t a = QFontMetrics(FontFromDescription(normal)).averageCharWidth();
  EXPECT_EQ(narrow.width, (a * 8 + 5) / 10);
  EXPECT_EQ(wide.width, (a * 5 + 2) / 4);
  // A stretch of 100 is Qt's unstretched width, so these two lines check only the direction of the
  // change.
  EXPECT_LT(FontFromDescription(narrow).stretch(), 100);
  EXPECT_GT(FontFromDescription(wide).stretch(), 100);
  EXPECT_EQ(CreateUIFont(12).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(SymbolFontFor(normal).family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(FontTableQtTest, CoverageFromTheFaces) {
  const int32_t liberation = FindFontFace(u"Liberation Sans");
  const int32_t dejavu = FindFontFace(u"DejaVu Sans");
  // The angle sign is in DejaVu Sans but not in Liberation Sans.
  ASSERT_FALSE(FontHasCharacter(QFont(QStringLiteral("Liberation Sans")), U'\u2220'));
  // The answer depends on the face as well as the character: 208 for the face without the sign, 0
  // for a face that can show it itself.
  EXPECT_EQ(SymbolCodeForChar(u'\u2220', liberation), 208);
  EXPECT_EQ(SymbolCodeForChar(u'\u2220', dejavu), 0);
  EXPECT_EQ(SymbolCodeForChar(u'\u03b1', liberation), 0) << "Greek is in both";
}

TEST_F(FontTableQtTest, TextColourOfAStyle) {
  TextStyle s;
  SetTextColorFromStyle(s, &dc);
  EXPECT_EQ(dc.TextColor(), 0x10000u) << "no colour";
  // Each component is stored one above its value, so 11, 21 and 31 come out as 10, 20 and 30, with
  // red in the lowest byte. This is why BlackStyle sets all three to 1.
  s.red = 11;
  s.green = 21;
  s.blue = 31;
  SetTextColorFromStyle(s, &dc);
  EXPECT_EQ(dc.TextColor(), 10u | (20u << 8) | (30u << 16));
}

}  // namespace
}  // namespace vel
