/*
 * Translates between the preferences record and the field arrays that the pages of the preferences
 * sheet edit. Preparing the sheet allocates an array for each page in use and loads it from the
 * working copy; storing clamps the edited values and writes them back to that copy. The text and
 * system pages also own a heap block behind one field, which is released before a reload, after a
 * store and when the pages are freed. The system page shows its numbers in the unit chosen on the
 * units page, so the context remembers which unit they are in now. The page to open next time
 * lives in the current workspace.
 */
#include "dialogs/preferences/preference_pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/document_environment.h"
#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/command_services.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/charset.h"
#include "engine/strings/code_page.h"
#include "text/text_colors.h"

namespace vel {
namespace {

// These are the array lengths PreparePreferencePages allocates. A loader that writes one more
// field needs the count raised here first, or it writes past the block.
constexpr int32_t kFieldCounts[kPreferencePageCount] = {5, 13, 8, 7, 3, 4, 8};

// The control of each field, page by page (0: none).
constexpr int32_t kUnitControls[] = {1110, 1108, 1111, 1112, 1115};
constexpr int32_t kColorControls[] = {1159, 1166, 1261, 1262};
constexpr int32_t kTextControls[] = {1105, 1106, 1159, 1160, 1261, 1262, 1713};
constexpr int32_t kToolControls[] = {1442, 1441, 1553, 1252, 1266, 1556, 1557};
constexpr int32_t kExportControls[] = {1159, 1280, 1266};
constexpr int32_t kSamplingControls[] = {1256, 1257, 1258, 1259};
constexpr int32_t kSystemControls[] = {1252, 1254, 1253, 1255, 0, 1433, 1434, 1700};

// The rows differ in length, and a row may be shorter than its page's field count. The second page
// has 13 fields but 4 controls, so PreferenceControlId gives 0 for its fields 4 to 12.
struct ControlRow {
  const int32_t* ids;
  int32_t count;
};
constexpr ControlRow kControlRows[kPreferencePageCount] = {
    {kUnitControls, 5},   {kColorControls, 4},    {kTextControls, 7},   {kToolControls, 7},
    {kExportControls, 3}, {kSamplingControls, 4}, {kSystemControls, 8},
};

// The selection capability's list entries stand for these values.
constexpr int32_t kSelectability[] = {2, 5, 9};
// The clipboard scale entries "100%" to "800%".
constexpr int32_t kClipboardScales[] = {1, 2, 4, 8};
constexpr int32_t kPrecisionEntries = 6;
constexpr double kCmPerInch = 2.54;
// A stored speed is in pixels per frame at this many seconds per frame,
// shown per second in steps of three frames.
constexpr double kSpeedFrameSeconds = 0.033;
// Example: a stored 1.188 is 1.188 * 3 / 0.033 = 108 pixels per second, or 1.125 inches per second
// at 96 pixels per inch.
constexpr double kSpeedFrames = 3.0;

// The Preferences page shown last, opened again next time.
struct PreferencePageMemory {
  int32_t rememberedPage = 0;
};

PreferencePageMemory& PreferencePageShown() {
  return CurrentWorkspace().Part<PreferencePageMemory>();
}

constexpr int32_t kShown = kFieldEnabled | kFieldShown;

DialogField PrefField(int32_t kind, int32_t value = 0, int32_t lower = 0, int32_t upper = 0,
                      int32_t flags = kShown) {
  DialogField f;
  f.kind = kind;
  f.flags = flags;
  f.value.i = value;
  f.lower = lower;
  f.upper = upper;
  return f;
}

DialogField PrefRealField(double value) {
  DialogField f = PrefField(kFieldReal);
  f.value.d = value;
  return f;
}

int32_t PrefFlag(int32_t v) {
  return v != 0 ? 1 : 0;
}

// A stored index brought into a list of `count` entries.
int32_t PrefEntry(int32_t v, int32_t count) {
  // With three entries, -4 becomes 0 and 7 becomes 2. The count must be at least 1, since clamp
  // needs an ordered range.
  return std::clamp(v, 0, count - 1);
}

// Pixels per unit (pixel, centimetre, inch) at the record's resolution.
double PrefUnitFactor(const Preferences& p, int32_t unit) {
  // A missing resolution falls back to 96 pixels per inch, about 37.8 per centimetre. The result
  // is therefore always above zero, which the divisions in LoadSystem and ApplyPreferenceSampling
  // rely on.
  if (unit == 1) return p.pixelsPerCm > 0 ? p.pixelsPerCm : 96 / kCmPerInch;
  if (unit == 2) return p.pixelsPerInch > 0 ? p.pixelsPerInch : 96;
  return 1.0;
}
// The resolution's factor: a pixel unit shows pixels per inch.
double ResolutionFactor(const Preferences& p, int32_t unit) {
  return PrefUnitFactor(p, unit == 1 ? 1 : 2);
}

std::u16string PageText(int32_t item, const char16_t* builtIn) {
  char16_t buffer[64] = {};
  const int32_t n = CommandSvc().LoadListString(StringList::DialogText, item, buffer, 64);
  // The count is capped at 63 so that the copy stays inside the buffer even if a larger length is
  // reported.
  return n > 0 ? std::u16string(buffer, static_cast<size_t>(std::min(n, 63))) : builtIn;
}

// Values that are not in the table go to a near entry: 1 and below give entry 0, 4 or 7 give entry
// 1, and 10 and above give entry 2. Storing then writes the table's value for that entry.
int32_t SelectabilityEntry(int32_t value) {
  for (int32_t i = 0; i < 3; ++i) {
    if (kSelectability[i] == value) return i;
  }
  if (value <= 1) return 0;
  return value < 10 ? 1 : 2;
}

int32_t ScaleEntry(int32_t scale) {
  for (int32_t i = 0; i < 4; ++i) {
    if (kClipboardScales[i] == scale) return i;
  }
  // A scale that is not in the table, such as 3, shows as "100%".
  return 0;
}

// The field order interleaves units and precisions: precision[0] follows the distance unit,
// precision[1] the angle unit, and precision[2] comes last. StoreUnits must read the same
// positions.
void LoadUnits(const Preferences& p, DialogField* f) {
  const DocumentPreferences& d = p.doc;
  f[0] = PrefField(kFieldSelectionAlt, PrefEntry(d.distanceUnit, 3));
  f[1] = PrefField(kFieldSelectionAlt, PrefEntry(d.precision[0], kPrecisionEntries));
  f[2] = PrefField(kFieldSelectionAlt, PrefEntry(d.angleUnit, 3));
  f[3] = PrefField(kFieldSelectionAlt, PrefEntry(d.precision[1], kPrecisionEntries));
  f[4] = PrefField(kFieldSelectionAlt, PrefEntry(d.precision[2], kPrecisionEntries));
}

void StoreUnits(const DialogField* f, Preferences* p) {
  DocumentPreferences& d = p->doc;
  d.distanceUnit = PrefEntry(f[0].value.i, 3);
  d.precision[0] = PrefEntry(f[1].value.i, kPrecisionEntries);
  d.angleUnit = PrefEntry(f[2].value.i, 3);
  d.precision[1] = PrefEntry(f[3].value.i, kPrecisionEntries);
  d.precision[2] = PrefEntry(f[4].value.i, kPrecisionEntries);
}

void LoadColors(const Preferences& p, DialogField* f) {
  const DocumentPreferences& d = p.doc;
  // The sign of the fade time is the on/off switch and its size is the duration. Clamping comes
  // before abs, because abs of the smallest int32_t would overflow.
  const int32_t fade = std::clamp(d.fadeTime, -kMaxFadeTime, kMaxFadeTime);
  const int32_t magnitude = std::abs(fade);
  f[0] = PrefField(kFieldCheckBox, fade > 0 ? 1 : 0, 0, 0, kShown | kFieldOwnerBit);
  // The scale is reversed: a larger number means a shorter fade. A stored 0 carries no duration,
  // so 9 is offered instead.
  f[1] = PrefField(kFieldInteger, magnitude == 0 ? 9 : kMaxFadeTime - magnitude, 0, 15);
  f[2] = PrefField(kFieldCheckBox, PrefFlag(d.colorBecomesDefault));
  f[3] = PrefField(kFieldCheckBox, PrefFlag(d.randomInteriorColors), 0, 0, kShown | kFieldOwnerBit);
  for (int32_t i = 0; i < kColorFieldCount; ++i) {
    f[kColorFieldFirstColor + i] = PrefField(9);
    // The top byte is masked off here and put back by StoreColors.
    f[kColorFieldFirstColor + i].value.i =
        static_cast<int32_t>(d.colors[static_cast<size_t>(i)] & 0xFFFFFF);
  }
}

void StoreColors(const DialogField* f, Preferences* p) {
  DocumentPreferences& d = p->doc;
  // Undoes the reversal in LoadColors: a magnitude m was shown as kMaxFadeTime - m, and
  // subtracting that from kMaxFadeTime gives m again.
  const int32_t magnitude = kMaxFadeTime - std::clamp(f[1].value.i, 0, 15);
  if (f[0].value.i != 0) {
    // With the box off, a stored 0 stays 0, so the next load offers 9 again; any other value
    // becomes negative.
    d.fadeTime = magnitude;
  } else if (d.fadeTime != 0) {
    // Off keeps the speed for the next time it is switched on.
    d.fadeTime = -magnitude;
  }
  d.colorBecomesDefault = PrefFlag(f[2].value.i);
  d.randomInteriorColors = PrefFlag(f[3].value.i);
  for (int32_t i = 0; i < kColorFieldCount; ++i) {
    uint32_t& colour = d.colors[static_cast<size_t>(i)];
    const auto chosen = static_cast<uint32_t>(f[kColorFieldFirstColor + i].value.i) & 0xFFFFFF;
    // Only the low 24 bits change: a stored 0x80112233 with 0x00FF00 chosen becomes 0x8000FF00.
    colour = (colour & 0xFF000000) | chosen;
  }
}

// Returns 0, or 100 when there is no memory for the styles. The styles are edited in a heap copy
// owned by field 7, so the working record stays unchanged until StoreText. The old pointer is
// overwritten, so the caller must release an earlier copy first.
int32_t LoadText(const Preferences& p, DialogField* f) {
  const DocumentPreferences& d = p.doc;
  f[0] = PrefField(kFieldCheckBox, PrefFlag(d.autoLabelMeasured));
  f[1] = PrefField(kFieldCheckBox, PrefFlag(d.autoLabelPoints));
  f[2] = PrefField(kFieldCheckBox, PrefFlag(d.showTextToolbar));
  f[3] = PrefField(kFieldCheckBox, PrefFlag(d.italicLabels));
  f[4] = PrefField(kFieldCheckBox, PrefFlag(d.functionsYEquals));
  f[5] = PrefField(kFieldCheckBox, PrefFlag(d.parameterEditBox));
  f[6] = PrefField(kFieldCheckBox, PrefFlag(d.textStyleBecomesDefault));
  f[7] = PrefField(14);
  auto* styles = static_cast<TextStyle*>(AllocWithReserve(sizeof(d.textStyles), 0));
  if (styles == nullptr) return 100;
  std::copy(d.textStyles.begin(), d.textStyles.end(), styles);
  f[7].value.p = styles;
  return 0;
}

void StoreText(const DialogField* f, Preferences* p) {
  DocumentPreferences& d = p->doc;
  d.autoLabelMeasured = PrefFlag(f[0].value.i);
  d.autoLabelPoints = PrefFlag(f[1].value.i);
  d.showTextToolbar = PrefFlag(f[2].value.i);
  d.italicLabels = PrefFlag(f[3].value.i);
  d.functionsYEquals = PrefFlag(f[4].value.i);
  d.parameterEditBox = PrefFlag(f[5].value.i);
  d.textStyleBecomesDefault = PrefFlag(f[6].value.i);
  // Without a copy there is nothing to take over, and the record keeps its styles.
  if (const auto* styles = static_cast<const TextStyle*>(f[7].value.p)) {
    std::copy(styles, styles + kTextCategoryCount, d.textStyles.begin());
  }
}

void LoadTools(const Preferences& p, DialogField* f) {
  f[0] = PrefField(kFieldSelection, SelectabilityEntry(p.selectability));
  f[1] = PrefField(kFieldCheckBox, PrefFlag(p.doubleClickDeselects));
  f[2] = PrefField(kFieldCheckBox, PrefFlag(p.showNewPolygonBoundary));
  // The test must precede the clamp, since clamp passes NaN through. The record holds a fraction
  // and the field a percentage: 0.5 shows as 50.
  const float opacity = std::isfinite(p.polygonOpacity) ? p.polygonOpacity : 0.5f;
  f[3] = PrefRealField(std::clamp(static_cast<double>(opacity), 0.0, 1.0) * 100.0);
  f[4] = PrefField(kFieldRadioGroup, PrefEntry(p.infoObjectKind, 3), 0, 2);
  f[5] = PrefField(kFieldSelection, PrefEntry(p.markerInk, 3));
  f[6] = PrefField(kFieldRadioGroup, PrefEntry(p.markerWidth, 2), 0, 1);
}

void StoreTools(const DialogField* f, Preferences* p) {
  p->selectability = kSelectability[PrefEntry(f[0].value.i, 3)];
  p->doubleClickDeselects = PrefFlag(f[1].value.i);
  // Stored before the opacity because the floor below depends on it: 5 percent stays 0.05 with a
  // boundary but is raised to 0.1 without one.
  p->showNewPolygonBoundary = PrefFlag(f[2].value.i);
  double opacity = std::isfinite(f[3].value.d) ? f[3].value.d / 100.0 : 0.5;
  opacity = std::clamp(opacity, 0.0, 1.0);
  // An interior without its boundary must stay visible.
  if (p->showNewPolygonBoundary == 0 && opacity < 0.1) opacity = 0.1;
  p->polygonOpacity = static_cast<float>(opacity);
  p->infoObjectKind = PrefEntry(f[4].value.i, 3);
  p->markerInk = PrefEntry(f[5].value.i, 3);
  p->markerWidth = PrefEntry(f[6].value.i, 2);
}

void LoadExport(const Preferences& p, DialogField* f) {
  f[0] = PrefField(kFieldCheckBox, PrefFlag(p.exportArrows));
  f[1] = PrefField(kFieldSelectionAlt, ScaleEntry(p.clipboardBitmapScale));
  f[2] = PrefField(kFieldRadioGroup, PrefEntry(p.clipboardBitmapOnly, 2), 0, 1);
}

void StoreExport(const DialogField* f, Preferences* p) {
  p->exportArrows = PrefFlag(f[0].value.i);
  // The field holds the entry, not the scale: entry 2 stores 4.
  p->clipboardBitmapScale = kClipboardScales[PrefEntry(f[1].value.i, 4)];
  p->clipboardBitmapOnly = PrefEntry(f[2].value.i, 2);
}

void LoadSampling(const Preferences& p, DialogField* f) {
  // The maximum is settled first because it bounds both sample counts. With `most` at 500, a
  // stored 800 shows as 500.
  const int32_t most = std::clamp(p.maxLocusSamples, 20, kMaxLocusSamplesLimit);
  f[0] = PrefField(kFieldInteger, std::clamp(p.locusSamples, 20, most), 20, most);
  f[1] = PrefField(kFieldInteger, std::clamp(p.plotSamples, 20, most), 20, most);
  f[2] = PrefField(kFieldInteger, most, 20, kMaxLocusSamplesLimit);
  f[3] = PrefField(kFieldInteger, std::clamp(p.maxIterationSamples, 5, kMaxIterationSamplesLimit),
                   5, kMaxIterationSamplesLimit);
}

void StoreSampling(const DialogField* f, Preferences* p) {
  // Written first, since the next two lines clamp against the new maximum. Lowering it therefore
  // also lowers the locus and plot counts.
  p->maxLocusSamples = std::clamp(f[2].value.i, 20, kMaxLocusSamplesLimit);
  p->locusSamples = std::clamp(f[0].value.i, 20, p->maxLocusSamples);
  p->plotSamples = std::clamp(f[1].value.i, 20, p->maxLocusSamples);
  p->maxIterationSamples = std::clamp(f[3].value.i, 5, kMaxIterationSamplesLimit);
}

// Names compared with runs of digits as numbers ("437" before "1252").
bool NumericAwareLess(const std::u16string& a, const std::u16string& b) {
  const auto digit = [](char16_t ch) { return ch >= u'0' && ch <= u'9'; };
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      // ei and ej run to the ends of the two digit runs. Leading zeros are then skipped, but the
      // last digit is kept, so "000" still compares as "0".
      size_t ei = i;
      size_t ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      // Without leading zeros the longer run is the larger number.
      while (i + 1 < ei && a[i] == u'0') ++i;
      while (j + 1 < ej && b[j] == u'0') ++j;
      // For "437" against "1252" the runs have lengths 3 and 4, so "437" comes first. Runs of
      // equal length can be compared digit by digit, without converting to a number that might
      // overflow.
      if (ei - i != ej - j) return ei - i < ej - j;
      const int order = a.compare(i, ei - i, b, j, ej - j);
      if (order != 0) return order < 0;
      // Equal numbers move past both whole runs, which may differ in length: "007" and "7" count
      // as equal here.
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // At least one name is used up at this point, so the one with nothing left comes first. If both
  // are used up, neither is less, as the sort requires.
  return a.size() - i < b.size() - j;
}

// The entry of a charset: the row of its code page (rows that share a code
// page are listed once).
int32_t LanguageEntryOf(const std::vector<LanguageRow>& rows, int32_t charset) {
  // The range test also guards the code page lookup further down. Entry 0 is the answer for an
  // unknown charset.
  if (charset < 0 || charset >= kCharsetCount) return 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].charset == charset) return static_cast<int32_t>(i);
  }
  // LanguageList keeps one charset per code page, so a charset missing from the rows may still be
  // represented by another with the same page. Code page 0 matches nothing.
  const uint32_t codePage = CharsetCodePage(charset);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (codePage != 0 && CharsetCodePage(rows[i].charset) == codePage)
      return static_cast<int32_t>(i);
  }
  return 0;
}

void SetSystemLabels(PreferenceSheetContext* c, DialogField* f) {
  // The fields point into these two strings, so the context must outlive them. Whenever a string
  // is assigned anew, its field pointer has to be set again, as is done here.
  c->speedUnitLabel = SpeedUnitLabel(c->systemUnit);
  c->resolutionUnitLabel = ResolutionUnitLabel(c->systemUnit);
  f[kSystemFieldSpeedUnit] = PrefField(kFieldLabel);
  f[kSystemFieldSpeedUnit].value.p = c->speedUnitLabel.c_str();
  f[kSystemFieldResolutionUnit] = PrefField(kFieldLabel);
  f[kSystemFieldResolutionUnit].value.p = c->resolutionUnitLabel.c_str();
}

int32_t LoadSystem(PreferenceSheetContext* c, DialogField* f) {
  const Preferences& p = c->working;
  // Records the unit the speed and resolution are shown in. StoreSystem needs the same unit to
  // convert them back.
  c->systemUnit = PrefEntry(p.doc.distanceUnit, 3);
  const double speed = std::isfinite(p.motionSpeed) ? p.motionSpeed : 1.188;
  f[kSystemFieldSpeed] =
      PrefRealField(speed * kSpeedFrames / kSpeedFrameSeconds / PrefUnitFactor(p, c->systemUnit));
  // Without a resolution of its own in the record, the page shows the one in the context. In
  // centimetres 96 per inch becomes about 37.8.
  const int32_t stored = p.screenResolution > 0 ? p.screenResolution : c->screenResolution;
  f[kSystemFieldResolution] = PrefRealField(c->systemUnit == 1 ? stored / kCmPerInch : stored);
  SetSystemLabels(c, f);
  // Built once per context and then kept, because the language field stores an index into exactly
  // this list.
  if (c->languages.empty()) c->languages = LanguageList();
  const bool languageOn = p.legacyCodePageOnSave != 0;
  // While the option is off, the list stays visible but disabled.
  f[kSystemFieldLanguage] =
      PrefField(kFieldSelectionAlt, LanguageEntryOf(c->languages, p.legacyCodePage), 0, 0,
                languageOn ? kShown : kFieldShown);
  f[kSystemFieldLanguageOn] =
      PrefField(kFieldCheckBox, languageOn ? 1 : 0, 0, 0, kShown | kFieldOwnerBit);
  f[kSystemFieldAcceleration] =
      PrefField(kFieldSelectionAlt, AccelerationEntryOf(p.graphicsAcceleration));
  f[kSystemFieldCustomColors] = PrefField(10);
  // Field-owned copy of the custom colours, released by FreeOwned. It comes from the environment's
  // block if there is one, otherwise from the built-in table.
  auto* record = static_cast<CustomColorRecord*>(AllocWithReserve(sizeof(CustomColorRecord), 0));
  if (record == nullptr) return 100;
  *record = CustomColorRecord{};
  if (const uint32_t* held = DocumentEnv().CustomColors()) {
    // The block starts with its count, and the colours follow. The cap keeps the copy inside the
    // record's array.
    record->count = std::min<uint32_t>(held[0], kPreferenceCustomColors);
    std::copy_n(held + 1, record->count, record->colors.begin());
  } else {
    record->count = kPreferenceCustomColors;
    std::copy_n(CustomColorTable(), kPreferenceCustomColors, record->colors.begin());
  }
  f[kSystemFieldCustomColors].value.p = record;
  return 0;
}

// A block of AllocWithReserve holding {count, colours}, or null.
uint32_t* CountedColors(const CustomColorRecord& record) {
  const uint32_t count = std::min<uint32_t>(record.count, kPreferenceCustomColors);
  // One extra element holds the count: 16 colours would take 17 elements.
  auto* block = static_cast<uint32_t*>(AllocWithReserve(sizeof(uint32_t) * (count + 1), 0));
  if (block == nullptr) return nullptr;
  block[0] = count;
  std::copy_n(record.colors.begin(), count, block + 1);
  return block;
}

void StoreSystem(PreferenceSheetContext* c, const DialogField* f) {
  Preferences& p = c->working;
  // The reverse of LoadSystem: 1.125 inches per second at 96 pixels per inch gives 1.125 * 96 *
  // 0.033 / 3 = 1.188. A result that is not finite and positive leaves the stored speed alone.
  const double speed = f[kSystemFieldSpeed].value.d * PrefUnitFactor(p, c->systemUnit) *
                       kSpeedFrameSeconds / kSpeedFrames;
  if (std::isfinite(speed) && speed > 0) p.motionSpeed = speed;
  const double shown = f[kSystemFieldResolution].value.d;
  // Back to pixels per inch. With 96 stored, a shown 96.9 changes nothing, while 120 is stored and
  // marks the resolution as changed.
  const double ppi = c->systemUnit == 1 ? shown * kCmPerInch : shown;
  // Only a real change is stored (rounded), and it waits for a restart.
  if (std::isfinite(ppi) && ppi >= 1 && ppi < 100000 && std::fabs(ppi - p.screenResolution) > 1) {
    p.screenResolution = static_cast<int32_t>(std::lround(ppi));
    c->resolutionChanged = true;
  }
  const int32_t entry = f[kSystemFieldLanguage].value.i;
  // The field is an index into the sorted list, so the charset is taken from that row. An index
  // outside the list gives the default charset.
  p.legacyCodePage = entry >= 0 && entry < static_cast<int32_t>(c->languages.size())
                         ? c->languages[static_cast<size_t>(entry)].charset
                         : DefaultCharsetIndex();
  p.legacyCodePageOnSave = PrefFlag(f[kSystemFieldLanguageOn].value.i);
  p.graphicsAcceleration = AccelerationModeOf(f[kSystemFieldAcceleration].value.i);
  if (const auto* record =
          static_cast<const CustomColorRecord*>(f[kSystemFieldCustomColors].value.p)) {
    // The environment keeps the block for the preference file and gives the
    // colours to the colour menus' table.
    if (uint32_t* block = CountedColors(*record)) DocumentEnv().SetCustomColors(block);
  }
}

// Frees what a page's records own.
void FreeOwned(DialogField* f, int32_t page) {
  if (f == nullptr) return;
  if (page == kPrefPageText) {
    FreeMemory(const_cast<void*>(f[kTextFieldStyles].value.p));
    // Cleared because the same page can be released more than once: a store frees the block, and
    // FreePreferencePages comes by again later.
    f[kTextFieldStyles].value.p = nullptr;
  } else if (page == kPrefPageSystem) {
    FreeMemory(const_cast<void*>(f[kSystemFieldCustomColors].value.p));
    f[kSystemFieldCustomColors].value.p = nullptr;
  }
}

}  // namespace

int32_t PreferenceFieldCount(int32_t page) {
  return page >= 0 && page < kPreferencePageCount ? kFieldCounts[page] : 0;
}

int32_t PreferenceControlId(int32_t page, int32_t field) {
  if (page < 0 || page >= kPreferencePageCount) return 0;
  const ControlRow& row = kControlRows[page];
  return field >= 0 && field < row.count ? row.ids[field] : 0;
}

// Derives either box from the single scope value: each box is off just when the scope names the
// other target, so kApplyToBoth checks both.
bool ScopeBoxChecked(int32_t scope, bool newSketchesBox) {
  return newSketchesBox ? scope != kApplyToSketch : scope != kApplyToNewSketches;
}

// With neither box checked the result is kApplyToNewSketches, the same as for the second box
// alone.
int32_t ScopeFromBoxes(bool sketchBox, bool newSketchesBox) {
  if (sketchBox && newSketchesBox) return kApplyToBoth;
  return sketchBox ? kApplyToSketch : kApplyToNewSketches;
}

int32_t AccelerationEntryOf(int32_t stored) {
  // Without Direct3D the list is "无", "OpenGL": any mode that asks for
  // acceleration shows OpenGL.
  return stored > 0 ? kAccelerationEntryOpenGL : 0;
}

int32_t AccelerationModeOf(int32_t entry) {
  return entry > 0 ? 2 : 0;
}

std::vector<LanguageRow> LanguageList() {
  std::vector<LanguageRow> rows;
  const auto table = CharsetTable();
  // The loop index is the charset. It is kept in the row because, after the gaps and the sort, a
  // row's position no longer tells it.
  for (int32_t i = 0; i < kCharsetCount; ++i) {
    const CodePageEntry& entry = table[static_cast<size_t>(i)];
    if (entry.offered == 0 || entry.codePage == 0 || !CodePageSupported(entry.codePage)) continue;
    bool seen = false;
    // The first charset in table order represents its code page; later ones with the same page are
    // dropped.
    for (const LanguageRow& row : rows) {
      if (CharsetCodePage(row.charset) == entry.codePage) seen = true;
    }
    if (seen) continue;
    rows.push_back({i, CodePageName(entry.codePage)});
  }
  // A stable sort keeps table order for names that compare equal.
  std::stable_sort(rows.begin(), rows.end(), [](const LanguageRow& a, const LanguageRow& b) {
    return NumericAwareLess(a.name, b.name);
  });
  return rows;
}

std::u16string SpeedUnitLabel(int32_t unit) {
  static constexpr const char16_t* kBuiltIn[] = {u"像素/秒", u"厘米/秒", u"英寸/秒"};
  const int32_t u = PrefEntry(unit, 3);
  // Items 25, 26 and 27 are the pixel, centimetre and inch texts. The clamped unit indexes the
  // built-in names too.
  return PageText(25 + u, kBuiltIn[u]);
}

std::u16string ResolutionUnitLabel(int32_t unit) {
  return unit == 1 ? PageText(28, u"像素/厘米") : PageText(29, u"像素/英寸");
}

// Moves one page between the working record and its fields, or frees what it owns. Any operation
// other than load and free stores. It returns 0 also when there is nothing to do, and 100 when a
// load lacks memory.
int32_t LoadStorePreferencePage(PreferenceSheetContext* c, int32_t page, int32_t operation) {
  if (c == nullptr || page < 0 || page >= kPreferencePageCount) return 0;
  DialogField* f = c->pages[static_cast<size_t>(page)];
  if (f == nullptr) return 0;
  if (operation == kPageFree) {
    FreeOwned(f, page);
    return 0;
  }
  Preferences& p = c->working;
  if (operation == kPageLoad) {
    // The text and system loaders allocate a new block and overwrite the pointer, so the old block
    // must go first.
    FreeOwned(f, page);
    switch (page) {
      case kPrefPageUnits:
        LoadUnits(p, f);
        return 0;
      case kPrefPageColor:
        LoadColors(p, f);
        return 0;
      case kPrefPageText:
        return LoadText(p, f);
      case kPrefPageTools:
        LoadTools(p, f);
        return 0;
      case kPrefPageExport:
        LoadExport(p, f);
        return 0;
      case kPrefPageSampling:
        LoadSampling(p, f);
        return 0;
      // The page number was checked on entry, so the system page is the one left.
      default:
        return LoadSystem(c, f);
    }
  }
  switch (page) {
    case kPrefPageUnits:
      StoreUnits(f, &p);
      break;
    case kPrefPageColor:
      StoreColors(f, &p);
      break;
    case kPrefPageText:
      StoreText(f, &p);
      break;
    case kPrefPageTools:
      StoreTools(f, &p);
      break;
    case kPrefPageExport:
      StoreExport(f, &p);
      break;
    case kPrefPageSampling:
      StoreSampling(f, &p);
      break;
    default:
      StoreSystem(c, f);
      break;
  }
  // After a store the owned block is gone: another edit of the text or system page needs a fresh
  // load.
  FreeOwned(f, page);
  return 0;
}

void PreparePreferencePages(PreferenceSheetContext* c, bool advanced) {
  for (int32_t i = 0; i < kPreferencePageCount; ++i) {
    // A reference to the context's own pointer, so allocating and clearing take effect there.
    DialogField*& fields = c->pages[static_cast<size_t>(i)];
    if (i < kFirstAdvancedPreferencePage || advanced) {
      if (fields == nullptr) {
        fields = static_cast<DialogField*>(AllocWithReserve(
            sizeof(DialogField) * static_cast<size_t>(kFieldCounts[i]), kAllocZero));
        // A page without memory loads nothing; the sheet still opens.
        if (fields == nullptr) continue;
        for (int32_t k = 0; k < kFieldCounts[i]; ++k) fields[k] = DialogField{};
      }
      // After a failed load the page keeps its array, with whatever the loader had already filled
      // in, and the loop goes on.
      if (LoadStorePreferencePage(c, i, kPageLoad) != 0) continue;
    } else if (fields != nullptr) {
      // The owned block must go before the array, which holds the one pointer to it.
      FreeOwned(fields, i);
      FreeMemory(fields);
      fields = nullptr;
    }
  }
  // The remembered page is used if it belongs to the requested group. Otherwise the basic sheet
  // starts at Units and the advanced one at Export.
  int32_t start = PreferencePageShown().rememberedPage;
  if (!advanced && start >= kFirstAdvancedPreferencePage) start = kPrefPageUnits;
  if (advanced && start < kFirstAdvancedPreferencePage) start = kPrefPageExport;
  c->currentPage = std::clamp(start, 0, kPreferencePageCount - 1);
}

// Frees all pages without storing them. The pointers are cleared, so a second call finds nothing
// left to do.
void FreePreferencePages(PreferenceSheetContext* c) {
  for (int32_t i = 0; i < kPreferencePageCount; ++i) {
    DialogField*& fields = c->pages[static_cast<size_t>(i)];
    if (fields == nullptr) continue;
    FreeOwned(fields, i);
    FreeMemory(fields);
    fields = nullptr;
  }
}

int32_t RememberedPreferencePage() {
  return PreferencePageShown().rememberedPage;
}

void SetRememberedPreferencePage(int32_t page) {
  PreferencePageShown().rememberedPage = std::clamp(page, 0, kPreferencePageCount - 1);
}

// Brings dependent fields into line while the sheet is being edited. The new locus maximum becomes
// the upper limit of both sample counts, and a changed distance unit converts the system page. The
// working record is read but not written.
int32_t ApplyPreferenceSampling(Sketch* /*sketch*/, void* context) {
  auto* c = static_cast<PreferenceSheetContext*>(context);
  if (c == nullptr) return 0;
  if (DialogField* s = c->pages[kPrefPageSampling]) {
    const int32_t most = std::clamp(s[kSamplingFieldMaxLocus].value.i, 20, kMaxLocusSamplesLimit);
    // Just the limits move here; a value already above them is cut down by StoreSampling.
    s[0].upper = most;
    s[1].upper = most;
  }
  DialogField* units = c->pages[kPrefPageUnits];
  DialogField* system = c->pages[kPrefPageSystem];
  if (units != nullptr && system != nullptr) {
    const int32_t unit = PrefEntry(units[0].value.i, 3);
    // Converting only on a real change keeps repeated calls from scaling the same numbers twice.
    if (unit != c->systemUnit) {
      const Preferences& p = c->working;
      // Speed divides by the new factor: 108 pixels per second become 108 * 1 / 96 = 1.125 inches
      // per second.
      system[kSystemFieldSpeed].value.d *=
          PrefUnitFactor(p, c->systemUnit) / PrefUnitFactor(p, unit);
      // The unit is in the denominator here, so the ratio is turned round. Changing between pixels
      // and inches leaves the number as it is, since both show pixels per inch.
      system[kSystemFieldResolution].value.d *=
          ResolutionFactor(p, unit) / ResolutionFactor(p, c->systemUnit);
      // Set after both conversions, which need the old unit, and before the labels, which are made
      // from the new one.
      c->systemUnit = unit;
      SetSystemLabels(c, system);
    }
  }
  return 0;
}

// Puts the working copy back to defaults and reloads the pages that exist. The changes stay in the
// context until the pages are stored.
void ResetAllPreferences(PreferenceSheetContext* c) {
  Preferences::SetDefaults(&c->working, false);
  if (c->scopeAvailable) c->scope = kApplyToBoth;
  for (int32_t i = 0; i < kPreferencePageCount; ++i) {
    if (c->pages[static_cast<size_t>(i)] != nullptr) LoadStorePreferencePage(c, i, kPageLoad);
  }
  // LoadSystem takes the custom colours from the environment, not from the working copy, so the
  // reload brings back the current ones. They are replaced by the defaults here, after the reload.
  if (DialogField* system = c->pages[kPrefPageSystem]) {
    if (auto* record = static_cast<CustomColorRecord*>(
            const_cast<void*>(system[kSystemFieldCustomColors].value.p))) {
      // The new block has the layout {count, colours} and is freed once copied. If it cannot be
      // made, the record keeps the colours just loaded.
      if (uint32_t* defaults = NewDefaultCustomColors()) {
        record->count = std::min<uint32_t>(defaults[0], kPreferenceCustomColors);
        std::copy_n(defaults + 1, record->count, record->colors.begin());
        FreeMemory(defaults);
      }
    }
  }
}

}  // namespace vel
