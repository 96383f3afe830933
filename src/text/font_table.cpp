/*
 * Keeps one process-wide table of font faces, with the lookups and per-face character coverage
 * that text code asks of it. The table is built in order: BeginFontTable starts it,
 * AddEnumeratedFont takes the faces one at a time, and FinishFontTable settles the well-known
 * indexes. Entry 0 holds the default face and the entries after it are sorted by name. Font
 * attributes elsewhere are the entry index plus one, so attribute 1 means the default. Coverage is
 * worked out per entry on first need, through an installed glyph query. A separate list of
 * recently used fonts refers to the table by index and is cleared with it.
 */
#include "text/font_table.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/base/string_list.h"
#include "engine/objects/engine_init.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "text/symbol_table.h"
#include "text/utf8.h"

namespace vel {
namespace {

// Strings of the catalogue the table uses.
constexpr char16_t kSymbolFace[] = u"Symbol";
constexpr char16_t kTahomaFace[] = u"Tahoma";
constexpr char16_t kSystemFace[] = u"System";
// Tried from left to right, with a bar between faces.
constexpr char16_t kUiFaces[] = u"Segoe UI|Arial";
constexpr char16_t kUiFaceFallback[] = u"MS Sans Serif";
// Windows' logical names for the dialog font, not real faces; FindFontFace swaps them for the
// substitutes held in the table.
constexpr char16_t kShellDlg[] = u"MS Shell Dlg";
constexpr char16_t kShellDlg2[] = u"MS Shell Dlg 2";
constexpr int32_t kSymbolNamePairs = 200;
constexpr int32_t kListStringUnits = 256;

// Indexes here point into entries, so they mean something only until the next face is inserted;
// FinishFontTable sets them once the order is final. Without a match the default and symbol
// indexes stay 1, while Arial and Times stay 0, the default entry.
struct Table {
  std::vector<FontTableEntry> entries;  // entry 0 and the sorted faces
  int32_t resolution = 96;
  int32_t defaultIndex = 1;
  int32_t symbolIndex = 1;
  int32_t arialIndex = 0;
  int32_t timesIndex = 0;
  std::u16string symbolFace = kSymbolFace;
  std::u16string shellDlg = kShellDlg;
  std::u16string shellDlg2 = u"MS Shell Dlg2";
  bool built = false;
};

// The static is made on the first call, so the table can be used whatever the order in which other
// globals are set up.
Table& T() {
  static Table table;
  return table;
}

// The symbol-name map: character to its name in braces.
std::map<char16_t, std::u16string>& NameMap() {
  static std::map<char16_t, std::u16string> map;
  return map;
}
// The string catalogue may come after the table at start-up: an empty
// map is loaded again when it is first needed.
bool g_namesLoaded = false;

void EnsureSymbolNames() {
  if (!g_namesLoaded) LoadSymbolNames();
}

// The first count records are in use, in no useful order. A higher stamp means a more recent use,
// and order gives the sorted view.
struct Recent {
  RecentFontRecord records[kRecentFontCount];
  int32_t count = 0;
  int32_t counter = 0;
  // Record indexes in ascending sort value; rebuilt after a change.
  int32_t order[kRecentFontCount] = {};
  bool orderValid = false;
};

Recent& R() {
  static Recent recent;
  return recent;
}

// Lowers ASCII and Latin-1 capitals only, so other letters must match exactly. Both ranges lie 32
// below their small letters: 0xC9 becomes 0xE9. 0xD7 is the multiplication sign and is left out,
// since adding 32 would make it equal to the division sign.
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// Leaves room for a terminating zero within kFaceNameUnits. Names from files are cut in the same
// way before they are compared, so an overlong name still finds its cut entry.
std::u16string CutName(std::u16string_view name) {
  return std::u16string(name.substr(0, kFaceNameUnits - 1));
}

FontTableEntry MakeEntry(const EnumeratedFace& face) {
  FontTableEntry e;
  e.faceName = CutName(face.name);
  e.charSet = face.charSet;
  e.pitchAndFamily = face.pitchAndFamily;
  e.flags = FontFlagsOf(face.charSet, face.pitchAndFamily, face.weight, face.italic);
  e.fontType = face.fontType;
  // The drawing name falls back to the full name, not the cut one kept in faceName.
  e.drawFace = face.drawFace.empty() ? std::u16string(face.name) : face.drawFace;
  return e;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A high and a low surrogate join into one character: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600, written as four bytes. A surrogate without its partner becomes U+FFFD, as
    // UTF-8 cannot carry it.
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Fills order with record indexes and leaves the records where they are. Sort values 7, 3, 5 give
// the order 1, 2, 0.
void RebuildOrder(Recent& r) {
  // Insertion sort by sort value; equal values keep their list order.
  for (int32_t i = 0; i < r.count; ++i) {
    int32_t j = i;
    while (j > 0 && r.records[r.order[j - 1]].sortValue > r.records[i].sortValue) {
      r.order[j] = r.order[j - 1];
      --j;
    }
    r.order[j] = i;
  }
  r.orderValid = true;
}

// Must stay ascending: StepFontSize takes the first and last as limits and relies on the order in
// its scans.
constexpr int32_t kSizeSteps[] = {8, 9, 10, 12, 14, 16, 18, 24, 36, 48, 64, 72, 128};

}  // namespace

// The family sits in the high four bits and the pitch in the low two. Roman and script are tested
// first, so a Roman face of fixed pitch is marked as serif only. Weight 0 and weight 400 set
// neither bold nor light.
uint16_t FontFlagsOf(uint8_t charSet, uint8_t pitchAndFamily, int32_t weight, bool italic) {
  uint16_t flags = 0;
  const uint8_t family = pitchAndFamily & 0xF0;
  if (family == kFamilyRoman) {
    flags = kFontFlagSerif;
  } else if (family == kFamilyScript) {
    flags = kFontFlagScript;
  } else if ((pitchAndFamily & 0x03) == kFixedPitch) {
    flags = kFontFlagFixedPitch;
  }
  if (charSet == kSymbolCharset) flags |= kFontFlagSymbol;
  if (weight > 400) {
    flags |= kFontFlagBold;
  } else if (weight >= 1 && weight <= 399) {
    flags |= kFontFlagLight;
  }
  if (italic) flags |= kFontFlagItalic;
  return flags;
}

// Windows character set numbers for its code pages, such as 128 for 932. An unknown page gives 0,
// the same as 1252.
uint8_t CharsetForCodePage(uint32_t codePage) {
  switch (codePage) {
    case 874:
      return 222;
    case 932:
      return 128;
    case 936:
      return 134;
    case 949:
      return 129;
    case 950:
      return 136;
    case 1250:
      return 238;
    case 1251:
      return 204;
    case 1252:
      return 0;
    case 1253:
      return 161;
    case 1254:
      return 162;
    case 1255:
      return 177;
    case 1256:
      return 178;
    case 1257:
      return 186;
    case 1361:
      return 130;
    default:
      return 0;
  }
}

// Resets the whole table, including resolution and dialog substitutes, so those must be set after
// this call. The blank entry 0 holds the default's place until a face is added.
void BeginFontTable(uint8_t charSet) {
  Table& t = T();
  t = Table{};
  FontTableEntry empty;
  empty.charSet = charSet;
  t.entries.push_back(empty);
}

bool AddEnumeratedFont(const EnumeratedFace& face) {
  // A nameless face is skipped but still reported as success; false stands for running out of
  // memory while adding.
  if (face.name.empty()) return true;
  Table& t = T();
  if (t.entries.empty()) BeginFontTable(kAnsiCharset);
  try {
    FontTableEntry entry = MakeEntry(face);
    // Entry 0 stays outside the sorted range. The order is by exact code units, so names that
    // differ only in case are separate entries.
    const auto first = t.entries.begin() + 1;
    auto at = std::lower_bound(
        first, t.entries.end(), entry.faceName,
        [](const FontTableEntry& e, const std::u16string& name) { return e.faceName < name; });
    if (at != t.entries.end() && at->faceName == entry.faceName) {
      // A face known already: a TrueType face takes the place of another.
      if (entry.fontType == kTrueTypeFontType && at->fontType != kTrueTypeFontType) *at = entry;
    } else {
      t.entries.insert(at, entry);
    }
    // Taken after the insertion, which may move the entries. Tahoma wins whenever it comes, System
    // replaces anything but Tahoma, and otherwise the first face stays: Arial, System, Courier
    // leaves System here.
    FontTableEntry& zero = t.entries[0];
    if (entry.faceName == kTahomaFace) {
      zero = entry;
    } else if (zero.faceName != kTahomaFace &&
               (entry.faceName == kSystemFace || zero.faceName.empty())) {
      zero = entry;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void SetFontTableResolution(int32_t pixelsPerInch) {
  T().resolution = pixelsPerInch;
}

void SetDialogFontSubstitutes(std::u16string_view shellDlg, std::u16string_view shellDlg2) {
  T().shellDlg = CutName(shellDlg);
  T().shellDlg2 = CutName(shellDlg2);
}

// Built once and then fixed. EnsureFontCoverage matches query answers to this list by position.
const std::u16string& SymbolCharacterList() {
  static const std::u16string list = [] {
    std::u16string chars;
    for (int32_t code = 1; code < 256; ++code) {
      const char16_t ch = SymbolCodeToUnicode(code);
      if (ch != kNoSymbolChar) chars.push_back(ch);
    }
    chars.push_back(0x2013);
    return chars;
  }();
  return list;
}

// Strings come in pairs: pair 3 is string 6, the name, and string 7, whose first unit is the
// character. A missing name ends the list, while a missing character skips only its pair.
void LoadSymbolNames() {
  std::map<char16_t, std::u16string>& map = NameMap();
  map.clear();
  for (int32_t i = 0; i < kSymbolNamePairs; ++i) {
    char16_t name[kListStringUnits] = {};
    char16_t text[kListStringUnits] = {};
    const int32_t n =
        CommandSvc().LoadListString(StringList::SymbolName, 2 * i, name, kListStringUnits);
    if (n <= 0 || name[0] == 0) break;
    const int32_t m =
        CommandSvc().LoadListString(StringList::SymbolName, 2 * i + 1, text, kListStringUnits);
    if (m <= 0 || text[0] == 0) continue;
    // The length is capped at 255, the most the buffer holds besides its zero.
    map[text[0]] = std::u16string(name, static_cast<size_t>(std::min(n, kListStringUnits - 1)));
  }
  g_namesLoaded = !map.empty();
}

// Call after the last face is added, because a later insertion would shift the indexes found here.
// With no faces at all it still leaves a table with entry 0.
int32_t FinishFontTable() {
  Table& t = T();
  if (t.entries.empty()) BeginFontTable(kAnsiCharset);
  t.symbolFace = kSymbolFace;
  t.symbolIndex = 1;
  t.defaultIndex = 1;
  const std::u16string defaultName = t.entries[0].faceName;
  for (int32_t i = 1; i < static_cast<int32_t>(t.entries.size()); ++i) {
    const std::u16string& name = t.entries[static_cast<size_t>(i)].faceName;
    if (name == t.symbolFace) t.symbolIndex = i;
    if (name == u"Arial") t.arialIndex = i;
    if (name == u"Times New Roman") t.timesIndex = i;
    if (!defaultName.empty() && name == defaultName) {
      // Copies the entry that was kept in the sorted part, since entry 0 may hold a different
      // variant of the same name.
      t.entries[0] = t.entries[static_cast<size_t>(i)];
      t.defaultIndex = i;
    }
  }
  t.built = true;
  return 1;
}

// The recent fonts go too, because their records hold entry indexes of this table.
void ClearFontTable() {
  T() = Table{};
  NameMap().clear();
  g_namesLoaded = false;
  ClearRecentFonts();
}

bool FontTableBuilt() {
  return T().built;
}

// Counts entry 0 as well, so three distinct faces give 4.
int32_t FontTableSize() {
  return static_cast<int32_t>(T().entries.size());
}

// The pointer leads into the table's own storage; adding a face or starting the table again can
// make it invalid.
const FontTableEntry* FontTableEntryAt(int32_t index) {
  const Table& t = T();
  if (index < 0 || index >= static_cast<int32_t>(t.entries.size())) return nullptr;
  return &t.entries[static_cast<size_t>(index)];
}

// Attribute 5 gives entry 4. Attributes of 1 or less, and those past the end, give the default
// entry; an empty table gives a shared blank one.
const FontTableEntry& FontTableEntryForFont(int32_t fontAttribute) {
  static const FontTableEntry none;
  const Table& t = T();
  if (t.entries.empty()) return none;
  const int32_t index = std::max(fontAttribute, 1) - 1;
  if (index >= static_cast<int32_t>(t.entries.size())) return t.entries[0];
  return t.entries[static_cast<size_t>(index)];
}

int32_t FindFontFace(std::u16string_view name) {
  const Table& t = T();
  std::u16string_view wanted = name;
  if (SameNoCase(name, kShellDlg)) {
    wanted = t.shellDlg;
  } else if (SameNoCase(name, kShellDlg2)) {
    wanted = t.shellDlg2;
  }
  // Starts at 1, so that 0 can mean not found.
  for (int32_t i = 1; i < static_cast<int32_t>(t.entries.size()); ++i) {
    if (SameNoCase(t.entries[static_cast<size_t>(i)].faceName, wanted)) return i;
  }
  return 0;
}

// Takes faces in order of preference and returns the first one present. A leading bar makes all
// the rest a single name.
int32_t FindFontFaceList(std::u16string_view faces) {
  if (!faces.empty() && faces[0] == u'|') return FindFontFace(faces.substr(1));
  while (!faces.empty()) {
    const size_t bar = faces.find(u'|');
    const std::u16string_view face = faces.substr(0, bar);
    if (const int32_t index = FindFontFace(face); index > 0) return index;
    if (bar == std::u16string_view::npos) break;
    faces.remove_prefix(bar + 1);
  }
  return 0;
}

int32_t DefaultFaceIndex() {
  return T().defaultIndex;
}
int32_t SymbolFaceIndex() {
  return T().symbolIndex;
}
int32_t ArialFaceIndex() {
  return T().arialIndex;
}
int32_t TimesFaceIndex() {
  return T().timesIndex;
}
int32_t FontTableResolution() {
  return T().resolution;
}
const std::u16string& SymbolFaceName() {
  return T().symbolFace;
}

// Does its work once per entry and ignores an index out of range, so callers must check the entry
// themselves.
void EnsureFontCoverage(int32_t index) {
  Table& t = T();
  if (index < 0 || index >= static_cast<int32_t>(t.entries.size())) return;
  FontTableEntry& e = t.entries[static_cast<size_t>(index)];
  if (e.coverageBuilt != 0) return;
  EnsureSymbolNames();
  e.symbolSubstitutes.clear();
  e.nameCoverage.clear();
  const std::u16string& list = SymbolCharacterList();
  std::vector<bool> shown;
  const GlyphQueryFn query = ProgramModules().Hooks<GlyphQueryHook>().Get().query;
  // An answer whose length differs from the list is dropped, as its positions could not be trusted
  // to match.
  if (query != nullptr && query(e, list, &shown) && shown.size() == list.size()) {
    const bool anyMissing = std::find(shown.begin(), shown.end(), false) != shown.end();
    const bool raster = (e.fontType & kRasterFontType) != 0;
    if (anyMissing) {
      for (size_t i = 0; i < list.size(); ++i) {
        // Once a raster face lacks any listed character, those from 256 up are substituted even if
        // reported as shown.
        if (!shown[i] || (raster && list[i] >= 256)) {
          e.symbolSubstitutes[list[i]] = static_cast<char16_t>(SymbolCodeForUnicode(list[i]));
        }
      }
    }
  }
  std::u16string named;
  for (const auto& [ch, name] : NameMap()) named.push_back(ch);
  shown.clear();
  if (!named.empty() && query != nullptr && query(e, named, &shown) &&
      shown.size() == named.size()) {
    for (size_t i = 0; i < named.size(); ++i) {
      // Zero records that the face lacks the character; no entry at all means it is not known.
      e.nameCoverage[named[i]] = shown[i] ? named[i] : u'\0';
    }
  }
  // Without a query nothing is known yet: asked again once one answers
  // (the table outlives the modules that answer).
  e.coverageBuilt = query != nullptr ? 1 : 0;
}

// Returns 0 when no substitute is recorded, which covers a character the face shows, one outside
// the list and a bad index.
int32_t SymbolCodeForChar(char16_t ch, int32_t index) {
  EnsureFontCoverage(index);
  const FontTableEntry* e = FontTableEntryAt(index);
  if (e == nullptr) return 0;
  const auto it = e->symbolSubstitutes.find(ch);
  return it != e->symbolSubstitutes.end() ? it->second : 0;
}

// True when the character has a name and the face is not known to show it, so unknown coverage
// also leads to the name.
bool SymbolNameForChar(char16_t ch, int32_t index, std::u16string* name) {
  EnsureSymbolNames();
  const auto named = NameMap().find(ch);
  if (named == NameMap().end()) return false;
  EnsureFontCoverage(index);
  const FontTableEntry* e = FontTableEntryAt(index);
  if (e != nullptr) {
    const auto it = e->nameCoverage.find(ch);
    if (it != e->nameCoverage.end() && it->second != 0) return false;
  }
  if (name != nullptr) *name = named->second;
  return true;
}

// Unlike FontTableEntryForFont, an attribute past the end fails here instead of giving the
// default.
bool FaceNameForFile(int32_t fontAttribute, std::string* name, uint16_t* flags) {
  const Table& t = T();
  const int32_t index = std::max(fontAttribute, 1) - 1;
  if (index >= static_cast<int32_t>(t.entries.size())) return false;
  const FontTableEntry& e = t.entries[static_cast<size_t>(index)];
  if (name != nullptr) *name = Utf16ToUtf8(e.faceName);
  if (flags != nullptr) *flags = e.flags;
  return true;
}

int32_t GetFaceNameNarrow(int32_t fontAttribute, uint8_t* out) {
  std::string name;
  uint16_t flags = 0;
  if (!FaceNameForFile(fontAttribute, &name, &flags)) return 0;
  if (out != nullptr) {
    // Flags go first, low byte before high, then the UTF-8 name and a zero. The caller's buffer
    // must hold the name's bytes plus three.
    out[0] = static_cast<uint8_t>(flags & 0xFF);
    out[1] = static_cast<uint8_t>(flags >> 8);
    std::copy(name.begin(), name.end(), out + 2);
    out[2 + name.size()] = 0;
  }
  return static_cast<int32_t>(name.size()) + 1 + 4;
}

// Returns an attribute, not an index. Entry 0 is searched first, so the default face's name gives
// 1 rather than its sorted place. Geneva and Times fall back to Arial and Times New Roman, and to
// 1 if those are absent.
int16_t LookupFileFont(const char* name, size_t length) {
  if (name == nullptr) return 1;
  const std::u16string wide = CutName(Utf8ToUtf16(name, length));
  const Table& t = T();
  for (size_t i = 0; i < t.entries.size(); ++i) {
    if (!t.entries[i].faceName.empty() && SameNoCase(t.entries[i].faceName, wide)) {
      return static_cast<int16_t>(i + 1);
    }
  }
  if (SameNoCase(wide, u"Geneva")) return static_cast<int16_t>(t.arialIndex + 1);
  if (SameNoCase(wide, u"Times")) return static_cast<int16_t>(t.timesIndex + 1);
  return 1;
}

std::u16string GetUIFontFace() {
  std::u16string_view faces = kUiFaces;
  if (!faces.empty() && faces[0] == u'|') {
    return FindFontFace(faces.substr(1)) > 0 ? CutName(faces.substr(1)) : kUiFaceFallback;
  }
  while (!faces.empty()) {
    const size_t bar = faces.find(u'|');
    const std::u16string_view face = faces.substr(0, bar);
    if (FindFontFace(face) > 0) return CutName(face);
    if (bar == std::u16string_view::npos) break;
    faces.remove_prefix(bar + 1);
  }
  // Returned without looking it up, so this name may not be in the table.
  return kUiFaceFallback;
}

void MarkFontRecentlyUsed(int32_t entryIndex) {
  Recent& r = R();
  for (int32_t i = 0; i < r.count; ++i) {
    if (r.records[i].entryIndex == entryIndex) {
      // Only the stamp changes: the shown order depends on sort values, so neither a rebuild nor a
      // notification is needed.
      r.records[i].stamp = ++r.counter;
      return;
    }
  }
  int32_t slot = r.count;
  if (r.count < kRecentFontCount) {
    ++r.count;
  } else {
    // The list is full, so the record with the lowest stamp, the one unused for longest, gives up
    // its slot.
    slot = 0;
    for (int32_t i = 1; i < r.count; ++i) {
      if (r.records[i].stamp < r.records[slot].stamp) slot = i;
    }
  }
  RecentFontRecord& record = r.records[slot];
  record = RecentFontRecord{};
  record.stamp = ++r.counter;
  // Entries are sorted by name, so sorting by index lists the recent faces by name too.
  record.sortValue = entryIndex;
  record.entryIndex = entryIndex;
  if (const FontTableEntry* e = FontTableEntryAt(entryIndex)) {
    const size_t n = std::min(e->faceName.size(), static_cast<size_t>(kRecentFaceUnits - 1));
    std::copy_n(e->faceName.data(), n, record.faceName);
  }
  r.orderValid = false;
  // Notified last, when the new record is in place and the order is marked stale, so a listener
  // that reads the list sees the new font.
  ListenerList::Notify(entryIndex, RecentFontListeners(), nullptr);
}

// Here n is a place in sorted order, not a record slot or a measure of how recent the use was.
const RecentFontRecord* GetRecentFontEntry(int32_t n) {
  Recent& r = R();
  if (n < 0 || n >= r.count) return nullptr;
  if (!r.orderValid) RebuildOrder(r);
  return &r.records[r.order[n]];
}

int32_t RecentFontCount() {
  return R().count;
}

ListenerNode* AddRecentFontsListener(void* data, ListenerCallback callback) {
  return ListenerList::Add(RecentFontListeners(), data, callback);
}

void ClearRecentFonts() {
  R() = Recent{};
}

// Moves to the next listed size: 13 goes up to 14 or down to 12. Sizes already beyond the end in
// the direction of travel stay, so 5 stepped down is 5, while 200 stepped down is 128.
int32_t StepFontSize(int32_t size, int32_t direction) {
  constexpr int32_t kFirst = kSizeSteps[0];
  constexpr int32_t kLast = kSizeSteps[std::size(kSizeSteps) - 1];
  if (direction > 0) {
    if (size < kFirst) return kFirst;
    if (size >= kLast) return size;
    for (int32_t step : kSizeSteps) {
      if (step > size) return step;
    }
    return size;
  }
  // Direction 0 keeps a size above the largest step but otherwise steps down like a negative one.
  if (size > kLast) return direction < 0 ? kLast : size;
  if (size <= kFirst) return size;
  int32_t below = kFirst;
  for (int32_t step : kSizeSteps) {
    if (step < size) below = step;
  }
  return below;
}

}  // namespace vel
