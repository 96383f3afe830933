#pragma once
// The Preferences sheets' data: a working copy of the preference record,
// the field records of the seven pages loaded from it and stored back into
// it, the control of each field, the start page, the shared apply scope and
// the sheet's completion step. The ordinary sheet shows Units, Colour, Text
// and Tools; the advanced one Export, Sampling and System.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/preferences.h"
#include "engine/base/dialog_field.h"

namespace vel {

struct Sketch;

enum PreferencePageId : int32_t {
  kPrefPageUnits = 0,
  kPrefPageColor = 1,
  kPrefPageText = 2,
  kPrefPageTools = 3,
  kPrefPageExport = 4,
  kPrefPageSampling = 5,
  kPrefPageSystem = 6,
};
inline constexpr int32_t kPreferencePageCount = 7;
// Pages from this id on belong to the advanced sheet.
inline constexpr int32_t kFirstAdvancedPreferencePage = 4;

// The number of field records of a page (0 for an unknown id).
int32_t PreferenceFieldCount(int32_t page);
// The control of a field; 0 when it has none on its page.
int32_t PreferenceControlId(int32_t page, int32_t field);

// Apply scope: the current sketch, new sketches, or both.
inline constexpr int32_t kApplyToSketch = 0;
inline constexpr int32_t kApplyToNewSketches = 1;
inline constexpr int32_t kApplyToBoth = 2;
// The apply-to check boxes "当前绘台" and "所有新建绘台".
inline constexpr uint16_t kApplyToSketchBox = 1264;
inline constexpr uint16_t kApplyToNewSketchesBox = 1265;
// How the boxes show a scope, and the scope they read back.
bool ScopeBoxChecked(int32_t scope, bool newSketchesBox);
int32_t ScopeFromBoxes(bool sketchBox, bool newSketchesBox);

// Field indices that other code reads.
inline constexpr int32_t kColorFieldFading = 0;
inline constexpr int32_t kColorFieldSpeed = 1;
inline constexpr int32_t kColorFieldRandomInterior = 3;
inline constexpr int32_t kColorFieldFirstColor = 4;
inline constexpr int32_t kColorFieldCount = 9;
inline constexpr int32_t kTextFieldStyles = 7;
inline constexpr int32_t kToolsFieldBoundary = 2;
inline constexpr int32_t kToolsFieldOpacity = 3;
inline constexpr int32_t kSamplingFieldMaxLocus = 2;
inline constexpr int32_t kSystemFieldSpeed = 0;
inline constexpr int32_t kSystemFieldSpeedUnit = 1;
inline constexpr int32_t kSystemFieldResolution = 2;
inline constexpr int32_t kSystemFieldResolutionUnit = 3;
inline constexpr int32_t kSystemFieldCustomColors = 4;
inline constexpr int32_t kSystemFieldLanguage = 5;
inline constexpr int32_t kSystemFieldLanguageOn = 6;
inline constexpr int32_t kSystemFieldAcceleration = 7;

// The acceleration list: "无" and "OpenGL" (no Direct3D here).
inline constexpr int32_t kAccelerationEntryOpenGL = 1;
// The entry a stored mode shows, and the mode an entry stores.
int32_t AccelerationEntryOf(int32_t stored);
int32_t AccelerationModeOf(int32_t entry);

// The custom colour record of the System page: a count, then the colours.
inline constexpr int32_t kPreferenceCustomColors = 16;
struct CustomColorRecord {
  uint32_t count = 0;
  std::array<uint32_t, kPreferenceCustomColors> colors{};
};

// One row of the language list: a charset table index and the name the
// system gives its code page.
struct LanguageRow {
  int32_t charset;
  std::u16string name;
};
// Every offered charset whose code page converts here, sorted by name with
// numbers in numeric order.
std::vector<LanguageRow> LanguageList();

// The sheet's context, alive while the Preferences command runs.
struct PreferenceSheetContext {
  Preferences working;
  // Each page's field records (null while the page is not prepared).
  std::array<DialogField*, kPreferencePageCount> pages{};
  int32_t currentPage = 0;
  int32_t scope = kApplyToNewSketches;
  bool scopeAvailable = false;
  // The distance unit the System page's values are shown in.
  int32_t systemUnit = 1;
  std::u16string speedUnitLabel;
  std::u16string resolutionUnitLabel;
  std::vector<LanguageRow> languages;
  // The screen's own logical resolution (pixels per inch).
  int32_t screenResolution = 96;
  // Set by the System page's store when the resolution changed: it takes
  // effect after a restart (message 139).
  bool resolutionChanged = false;
};

// Load (0) the page's records from the working copy, store (1) them into
// it, or only free (2) what they own. 0, or 100 when memory runs out.
inline constexpr int32_t kPageLoad = 0;
inline constexpr int32_t kPageStore = 1;
inline constexpr int32_t kPageFree = 2;
int32_t LoadStorePreferencePage(PreferenceSheetContext* context, int32_t page, int32_t operation);

// Prepares the pages the sheet shows (all seven for the advanced sheet,
// the first four and no others for the ordinary one) and picks the start
// page from the remembered one.
void PreparePreferencePages(PreferenceSheetContext* context, bool advanced);
// Frees every page's records (after their owned data was freed).
void FreePreferencePages(PreferenceSheetContext* context);
// The page the next sheet opens on.
int32_t RememberedPreferencePage();
void SetRememberedPreferencePage(int32_t page);

// The sheet's completion step after every read of its controls: the
// sample fields' maxima follow the maximum locus samples, and the System
// page's values follow a change of the distance unit. Always 0.
int32_t ApplyPreferenceSampling(Sketch* sketch, void* context);
// The System page's reset: defaults in the working copy, the scope to
// both (when it may be chosen), every prepared page loaded again, the
// default custom colours.
void ResetAllPreferences(PreferenceSheetContext* context);

// The text of a unit label (string list 17), with its built-in text.
std::u16string SpeedUnitLabel(int32_t unit);
std::u16string ResolutionUnitLabel(int32_t unit);

}  // namespace vel
