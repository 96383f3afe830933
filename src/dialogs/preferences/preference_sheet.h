#pragma once
// The Preferences sheets on Qt: "参数选项" with the Units, Colour, Text and
// Tools pages, "高级参数选项" with Export, Sampling and System. The pages
// exchange the field records of the sheet's context (preference_pages.h);
// the apply-to boxes of the first three edit the context's scope.
#include <cstdint>

#include "dialogs/base/property_sheet.h"
#include "dialogs/preferences/preference_pages.h"

namespace vel {

class FontDialogShell;

// Controls that the pages' code and tests name.
inline constexpr uint16_t kPrefInteriorColorLabel = 1716;
inline constexpr uint16_t kPrefTextStyleButton = 1714;
inline constexpr uint16_t kPrefResetButton = 1260;
inline constexpr uint16_t kPrefEditColorsButton = 1262;
inline constexpr uint16_t kPrefFirstColorButton = 1008;

class PreferenceSheet : public PropertySheet {
  Q_OBJECT

 public:
  // The Text page's text style dialog asks the program through `fonts`.
  PreferenceSheet(CompletionCallback callback, PreferenceSheetContext* context, bool advanced,
                  FontDialogShell& fonts);
  ~PreferenceSheet() override;

  bool Advanced() const { return advanced_; }
  PreferenceSheetContext* SheetContext() const { return context_; }

  // Builds the pages from the context (false) or takes them down, noting
  // the page shown last in the context (true).
  void RefreshPages(bool save) override;

 private:
  PreferenceSheetContext* context_;
  bool advanced_;
  FontDialogShell& fonts_;
};

// Runs the sheet over the context; true when it ended with OK. The page
// shown last is the context's current page afterwards.
bool RunPreferenceSheet(PreferenceSheetContext* context, bool advanced, int32_t helpTopic,
                        FontDialogShell& fonts);

}  // namespace vel
