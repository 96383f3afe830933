#include "text/font_table_qt.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRawFont>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/services/shell_services.h"
#include "engine/strings/charset.h"
#include "render/device_context.h"
#include "text/font_table.h"
#include "text/text_colors.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

constexpr int32_t kDefaultPixelSize = 12;
constexpr char16_t kThemeFaceFallback[] = u"Tahoma";

// Windows faces that documents and the program's own style table name,
// with the installed faces that stand in for them, first found first
// (docs/fonts.md). Each is an entry of its own, so that its name is kept.
struct StandIn {
  const char16_t* face;
  uint8_t charSet;
  uint8_t pitchAndFamily;
  // Tried from left to right; a null ends a list shorter than three.
  const char16_t* candidates[3];
};

constexpr uint8_t kSwiss = kVariablePitch | kFamilySwiss;
constexpr uint8_t kRoman = kVariablePitch | kFamilyRoman;
constexpr uint8_t kMono = kFixedPitch | kFamilyModern;
constexpr uint8_t kGb2312 = 134;

constexpr StandIn kStandIns[] = {
    {u"Arial", kAnsiCharset, kSwiss, {u"Liberation Sans", u"Arimo", u"DejaVu Sans"}},
    {u"Times New Roman", kAnsiCharset, kRoman, {u"Liberation Serif", u"Tinos", u"DejaVu Serif"}},
    {u"Courier New", kAnsiCharset, kMono, {u"Liberation Mono", u"Cousine", u"DejaVu Sans Mono"}},
    {u"Symbol", kSymbolCharset, kRoman, {u"DejaVu Sans", u"FreeSerif", nullptr}},
    {u"Tahoma", kAnsiCharset, kSwiss, {u"DejaVu Sans", u"Liberation Sans", nullptr}},
    {u"Verdana", kAnsiCharset, kSwiss, {u"DejaVu Sans", u"Liberation Sans", nullptr}},
    {u"Microsoft Sans Serif", kAnsiCharset, kSwiss, {u"Liberation Sans", u"DejaVu Sans", nullptr}},
    {u"MS Sans Serif", kAnsiCharset, kSwiss, {u"Liberation Sans", u"DejaVu Sans", nullptr}},
    {u"宋体", kGb2312, kMono, {u"Noto Serif CJK SC", u"Noto Sans CJK SC", nullptr}},
    {u"新宋体", kGb2312, kMono, {u"Noto Serif CJK SC", u"Noto Sans CJK SC", nullptr}},
    {u"SimSun", kGb2312, kMono, {u"Noto Serif CJK SC", u"Noto Sans CJK SC", nullptr}},
    {u"NSimSun", kGb2312, kMono, {u"Noto Serif CJK SC", u"Noto Sans CJK SC", nullptr}},
    {u"黑体", kGb2312, kMono, {u"Noto Sans CJK SC", u"Noto Serif CJK SC", nullptr}},
    {u"SimHei", kGb2312, kMono, {u"Noto Sans CJK SC", u"Noto Serif CJK SC", nullptr}},
    {u"楷体", kGb2312, kMono, {u"Noto Serif CJK SC", u"Noto Sans CJK SC", nullptr}},
    {u"KaiTi", kGb2312, kMono, {u"Noto Serif CJK SC", u"Noto Sans CJK SC", nullptr}},
    {u"仿宋", kGb2312, kMono, {u"Noto Serif CJK SC", u"Noto Sans CJK SC", nullptr}},
    {u"FangSong", kGb2312, kMono, {u"Noto Serif CJK SC", u"Noto Sans CJK SC", nullptr}},
    {u"微软雅黑", kGb2312, kSwiss, {u"Noto Sans CJK SC", u"Noto Serif CJK SC", nullptr}},
    {u"Microsoft YaHei", kGb2312, kSwiss, {u"Noto Sans CJK SC", u"Noto Serif CJK SC", nullptr}},
};

// What "MS Shell Dlg" and "MS Shell Dlg 2" stand for (the registry's
// usual values on the system the documents come from).
constexpr char16_t kShellDlgFace[] = u"Microsoft Sans Serif";
constexpr char16_t kShellDlg2Face[] = u"Tahoma";

std::u16string ToU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<size_t>(s.size()));
}

QString ToQ(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// CharsetOfFace maps the other way and must list the same pairs. 129 and 130 both lead to Korean,
// which comes back as 129; sets without a case here, such as 0, 1 and 255, count as Latin.
QFontDatabase::WritingSystem WritingSystemOf(uint8_t charSet) {
  switch (charSet) {
    case 134:
      return QFontDatabase::SimplifiedChinese;
    case 136:
      return QFontDatabase::TraditionalChinese;
    case 128:
      return QFontDatabase::Japanese;
    case 129:
    case 130:
      return QFontDatabase::Korean;
    case 204:
      return QFontDatabase::Cyrillic;
    case 161:
      return QFontDatabase::Greek;
    case 177:
      return QFontDatabase::Hebrew;
    case 178:
      return QFontDatabase::Arabic;
    case 222:
      return QFontDatabase::Thai;
    default:
      return QFontDatabase::Latin;
  }
}

// The character set a face is first met under in a default enumeration.
uint8_t CharsetOfFace(const QList<QFontDatabase::WritingSystem>& systems) {
  // Latin wins over everything else: a face with Greek and Latin gets 0, not 161. Without Latin,
  // the first system in Qt's list that has a case below decides.
  if (systems.contains(QFontDatabase::Latin)) return kAnsiCharset;
  for (QFontDatabase::WritingSystem ws : systems) {
    switch (ws) {
      case QFontDatabase::SimplifiedChinese:
        return 134;
      case QFontDatabase::TraditionalChinese:
        return 136;
      case QFontDatabase::Japanese:
        return 128;
      case QFontDatabase::Korean:
        return 129;
      case QFontDatabase::Cyrillic:
        return 204;
      case QFontDatabase::Greek:
        return 161;
      case QFontDatabase::Hebrew:
        return 177;
      case QFontDatabase::Arabic:
        return 178;
      case QFontDatabase::Thai:
        return 222;
      default:
        break;
    }
  }
  return kDefaultCharset;
}

// The family class the system would report; fontconfig does not tell serif
// from sans, so the name does.
uint8_t PitchAndFamilyOf(const QString& family) {
  // Qt's own answer on fixed pitch comes before any guess from the name, so a monospaced face is
  // kMono even if its name contains "sans" or "serif".
  if (QFontDatabase::isFixedPitch(family)) return kMono;
  const QString name = family.toLower();
  for (const char* word : {"script", "chancery", "handwriting", "brush"}) {
    if (name.contains(QLatin1String(word))) return kVariablePitch | kFamilyScript;
  }
  // "serif" counts only without "sans": "Liberation Serif" becomes roman, while "MS Sans Serif"
  // falls through to the swiss test below. A name with none of these words gets a pitch but no
  // family.
  if ((name.contains(QLatin1String("serif")) && !name.contains(QLatin1String("sans"))) ||
      name.contains(QLatin1String("song")) || name.contains(QLatin1String("ming"))) {
    return kRoman;
  }
  if (name.contains(QLatin1String("sans"))) return kSwiss;
  return kVariablePitch;
}

// A face as the enumeration reports it, but for its character set.
EnumeratedFace FaceOf(const QString& family) {
  EnumeratedFace face;
  face.name = ToU16(family);
  face.pitchAndFamily = PitchAndFamilyOf(family);
  face.fontType = QFontDatabase::isSmoothlyScalable(family) ? kTrueTypeFontType
                  : QFontDatabase::isBitmapScalable(family) ? kRasterFontType
                                                            : kTrueTypeFontType;
  // The family's regular style stands for it: upright, nearest to 400.
  int32_t best = -1;
  for (const QString& style : QFontDatabase::styles(family)) {
    const int32_t weight = QFontDatabase::weight(family, style);
    const bool italic = QFontDatabase::italic(family, style);
    // The 1000 for italic outweighs the distances between ordinary weights, so an upright style
    // wins whenever there is one: regular 400 scores 0, bold 700 scores 300, italic 400 scores
    // 1000. On a tie the first style stays, and a family without styles keeps the defaults 400 and
    // upright.
    const int32_t score = std::abs(weight - 400) + (italic ? 1000 : 0);
    if (best < 0 || score < best) {
      best = score;
      face.weight = weight;
      face.italic = italic;
    }
  }
  return face;
}

}  // namespace

bool QueryPlatformGlyphs(const FontTableEntry& entry, const std::u16string& chars,
                         std::vector<bool>* shown) {
  QFont font(ToQ(entry.drawFace));
  font.setPixelSize(16);
  // Without this, glyphs borrowed from other families could count as the face's own, and
  // characters that need a Symbol substitute would be missed.
  font.setStyleStrategy(QFont::NoFontMerging);
  const QRawFont raw = QRawFont::fromFont(font);
  // False means that nothing could be found out; shown is then left as the caller passed it.
  if (!raw.isValid()) return false;
  shown->assign(chars.size(), false);
  for (size_t i = 0; i < chars.size(); ++i) (*shown)[i] = raw.supportsCharacter(QChar(chars[i]));
  return true;
}

namespace {

int32_t AverageWidth(const QFont& font) {
  return QFontMetrics(font).averageCharWidth();
}

}  // namespace

// Leaves the table filled but not finished: FinishFontTable must follow, as in EnsureFontTable. On
// 0 the table may hold only part of the faces, so the caller has to start a new one.
int32_t InitFontTable() {
  const uint8_t uiCharset = CharsetForCodePage(CharsetCodePage(ShellSvc().GetUiCodePageIndex()));
  BeginFontTable(uiCharset);
  LoadSymbolNames();
  const QStringList families = QFontDatabase::families();
  // What each face needs from the database is asked once, whatever set
  // it is then added under.
  struct Family {
    EnumeratedFace face;
    QList<QFontDatabase::WritingSystem> systems;
  };
  std::vector<Family> usable;
  for (const QString& family : families) {
    if (!family.isEmpty() && !QFontDatabase::isPrivateFamily(family)) {
      usable.push_back({FaceOf(family), QFontDatabase::writingSystems(family)});
    }
  }
  auto add = [](const Family& family, uint8_t charSet) {
    EnumeratedFace face = family.face;
    face.charSet = charSet;
    return AddEnumeratedFont(face);
  };
  // The program's character set, then the symbol set, then every face
  // (the system's OEM set has no faces of its own here); a face keeps the
  // set it was first met under.
  const QFontDatabase::WritingSystem uiSystem = WritingSystemOf(uiCharset);
  // The three passes offer the same face repeatedly, and their order decides its character set.
  // With a Greek interface set, a face that covers Greek and Latin is met here first and so keeps
  // 161 instead of the 0 that the last pass would give it.
  for (const Family& family : usable) {
    if (family.systems.contains(uiSystem) && !add(family, uiCharset)) return 0;
  }
  for (const Family& family : usable) {
    if (family.systems.contains(QFontDatabase::Symbol) && !add(family, kSymbolCharset)) return 0;
  }
  for (const Family& family : usable) {
    if (!add(family, CharsetOfFace(family.systems))) return 0;
  }
  // Runs after all installed faces are in, because both lookups search the table itself. Without a
  // real Arial but with Liberation Sans, an entry "Arial" is added that draws with Liberation
  // Sans; with a real Arial the row is skipped. A row whose candidates are all absent adds
  // nothing.
  for (const StandIn& s : kStandIns) {
    if (FindFontFace(s.face) > 0) continue;
    for (const char16_t* candidate : s.candidates) {
      if (candidate == nullptr) break;
      const int32_t index = FindFontFace(candidate);
      if (index == 0) continue;
      const FontTableEntry* found = FontTableEntryAt(index);
      EnumeratedFace face;
      face.name = s.face;
      face.charSet = s.charSet;
      face.pitchAndFamily = s.pitchAndFamily;
      face.fontType = kTrueTypeFontType;
      // Takes the candidate's drawing face rather than its name, so that an entry which is itself
      // drawn by another face still leads to an installed one.
      face.drawFace = found->drawFace;
      if (!AddEnumeratedFont(face)) return 0;
      break;
    }
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  SetFontTableResolution(
      screen != nullptr ? static_cast<int32_t>(std::lround(screen->logicalDotsPerInchY())) : 96);
  SetDialogFontSubstitutes(kShellDlgFace, kShellDlg2Face);
  return 1;
}

void EnsureFontTable() {
  if (FontTableBuilt()) return;
  // When memory runs out, the half-filled table is replaced by one with just entry 0, and that is
  // finished as well, so callers can go on with a default face.
  if (InitFontTable() == 0) BeginFontTable(kAnsiCharset);
  FinishFontTable();
}

FontDescription FontDescriptionForStyle(const TextStyle& style) {
  EnsureFontTable();
  FontDescription d;
  d.height = -TextStyleFontSize(style);
  d.weight = style.weight == 2 ? 700 : 400;
  d.italic = style.slant >= 2;
  d.underline = style.underline == 2;
  // P counts from 1 and the table from 0. With 10 entries, P = 10 gives index 9, while P = 0, a
  // negative P and P = 11 all give the default entry 0.
  const int32_t index =
      style.font <= 0 || style.font > FontTableSize() ? 0 : static_cast<int32_t>(style.font) - 1;
  if (const FontTableEntry* e = FontTableEntryAt(index)) {
    d.charSet = e->charSet;
    d.faceName = e->faceName;
    d.drawFace = e->drawFace;
  }
  if (style.width != 0 && style.width != 1) {
    // Measured while d.width is still 0, so this is the face's natural average width at the final
    // size and weight. For an average of 10, narrow gives (80 + 5) / 10 = 8 and wide gives (50 +
    // 2) / 4 = 13.
    const int32_t a = AverageWidth(FontFromDescription(d));
    d.width = style.width == 2 ? (a * 8 + 5) / 10 : (a * 5 + 2) / 4;
  }
  return d;
}

QFont FontFromDescription(const FontDescription& d) {
  QFont font(ToQ(d.drawFace));
  // The sign of the height is dropped here, and 0 means the default size. The clamp that follows
  // keeps the value above zero, as Qt requires of a pixel size.
  const int32_t pixels = d.height < 0 ? -d.height : d.height > 0 ? d.height : kDefaultPixelSize;
  font.setPixelSize(std::clamp(pixels, 1, 2000));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight, 100, 900)));
  font.setItalic(d.italic);
  font.setUnderline(d.underline);
  font.setKerning(false);
  // Characters the face lacks are found by the text runs' own fallback.
  font.setStyleStrategy(QFont::NoFontMerging);
  if (d.width > 0) {
    // Qt takes a percentage, not a width, so the wanted width is divided by the natural one,
    // rounded: 8 over 10 gives (800 + 5) / 10 = 80, and 13 over 10 gives 130. The measurement has
    // to come before the stretch is set.
    const int32_t a = AverageWidth(font);
    if (a > 0) font.setStretch(std::clamp((d.width * 100 + a / 2) / a, 1, 4000));
  }
  return font;
}

QFont FontForTextStyle(const TextStyle& style) {
  return FontFromDescription(FontDescriptionForStyle(style));
}

QFont SymbolFaceFontForStyle(const TextStyle& style) {
  EnsureFontTable();
  TextStyle s = style;
  // Converts the entry index back to a P attribute, which is one higher; FontDescriptionForStyle
  // subtracts it again.
  s.font = static_cast<int16_t>(SymbolFaceIndex() + 1);
  return FontForTextStyle(s);
}

QFont SymbolFontFor(FontDescription description) {
  EnsureFontTable();
  if (const FontTableEntry* e = FontTableEntryAt(SymbolFaceIndex())) {
    description.faceName = e->faceName;
    description.drawFace = e->drawFace;
  }
  description.charSet = kSymbolCharset;
  return FontFromDescription(description);
}

QFont CreateUIFont(int32_t pixelSize) {
  EnsureFontTable();
  FontDescription d;
  d.faceName = GetUIFontFace();
  d.charSet = kDefaultCharset;
  d.height = -pixelSize;
  const int32_t index = FindFontFace(d.faceName);
  // Index 0 means not found, so the name itself goes to Qt, which picks a substitute for a family
  // it does not have.
  d.drawFace = index > 0 ? FontTableEntryAt(index)->drawFace : d.faceName;
  return FontFromDescription(d);
}

std::u16string GetThemeUIFontFace() {
  const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  return family.isEmpty() ? std::u16string(kThemeFaceFallback) : ToU16(family);
}

void SetTextColorFromStyle(const TextStyle& style, DeviceContext* dc) {
  if (dc == nullptr) return;
  // Preset so that the device context gets a defined value even if the style yields no colour.
  uint32_t colour = kNoTextColor;
  GetTextStyleColor(style, &colour);
  dc->SetTextColor(colour);
}

}  // namespace vel
