#pragma once
// What the engine and the values library need of the dialogs and property
// sheets library.
#include <cstdint>
#include <string>

namespace vel {

struct GObj;
struct Sketch;
struct TableAddRecord;
struct TableRemoveRecord;
struct TextNode;

// The parameter dialog's record: what it shows and what the user chose.
struct ParameterDialogRecord {
  std::u16string title;
  std::u16string name;
  double value = 1.0;
  int32_t precision = 2;
  int32_t unitKind = 0;  // 0 none, 1 angle, 2 distance
  int32_t editableInPlace = 0;
  int32_t unitFixed = 0;  // the unit is the caller's: no choice shown
  int32_t focusName = 0;  // the name field takes the focus first
};

// The flags of dialog fields.
inline constexpr int32_t kFieldFlagEnabled = 0x1;
inline constexpr int32_t kFieldFlagShown = 0x2;

// The label-multiple dialog's record, its flags those of dialog fields.
struct LabelMultipleRecord {
  int32_t okFlags = 3;      // OK is allowed while bit 0 is set
  int32_t optionFlags = 3;  // the option "显示所有被选定对象的标签"
  std::u16string label;     // the start label, at most kLabelMultipleRoom characters
  int32_t showAll = 1;      // the option's value
  std::u16string lastSeen;  // the text the change callback saw last
};
inline constexpr int32_t kLabelMultipleRoom = 75;
// Told of every change of the dialog's fields; non-zero when it changed the
// record, which the dialog then shows again.
using LabelMultipleChanged = int32_t (*)(LabelMultipleRecord* record);

// Pages of the Properties sheet.
inline constexpr int32_t kPropertiesObjectPage = 0;
inline constexpr int32_t kPropertiesLabelPage = 1;
inline constexpr int32_t kPropertiesAnimationPage = 6;
inline constexpr int32_t kPropertiesHideShowPage = 7;
inline constexpr int32_t kPropertiesMovePage = 8;
inline constexpr int32_t kPropertiesScrollPage = 9;
inline constexpr int32_t kPropertiesLinkPage = 10;
inline constexpr int32_t kPropertiesSeriesPage = 11;

class DialogServices {
 public:
  virtual ~DialogServices() = default;
  // The modal parameter dialog over the sketch (none: no sketch behind
  // it); 1 on OK (the record then holds the choice).
  virtual int32_t RunParameterDialog(Sketch* /*sketch*/, ParameterDialogRecord* /*record*/) {
    return 0;
  }
  // Disables the active dialog or property sheet and the modeless windows
  // while another modal dialog runs; a token for RestoreActiveDialog, null
  // when there is none.
  virtual void* DisableActiveDialog() { return nullptr; }
  virtual void RestoreActiveDialog(void* /*token*/) {}
  // The missing-givens dialog, run modally over the message (a formatted
  // text that stays the caller's).
  virtual void RunMissingGivensDialog(TextNode* /*message*/) {}
  // The label-multiple dialog over the sketch, run modally over the
  // record; 1 on OK (the record then holds the typed text and the option's
  // value).
  virtual int32_t RunLabelMultipleDialog(Sketch* /*sketch*/, LabelMultipleRecord* /*record*/,
                                         LabelMultipleChanged /*changed*/) {
    return 0;
  }
  // The add- and remove-entries dialogs of a table, run modally over their
  // records; 1 on OK (the record then holds the choice).
  virtual int32_t RunTableAddDialog(TableAddRecord* /*record*/) { return 0; }
  virtual int32_t RunTableRemoveDialog(TableRemoveRecord* /*record*/) { return 0; }
  // Opens the object's Properties sheet on a page; false while the program
  // has no Properties sheet.
  virtual bool ShowObjectProperties(Sketch& /*sketch*/, GObj* /*obj*/, int32_t /*page*/) {
    return false;
  }
  // Runs the object's Properties sheet on a page and waits for it: true
  // when a sheet ran, *cancelled then telling whether the user cancelled
  // it; false (nothing asked) while the program has no sheet for the object.
  virtual bool RunObjectProperties(Sketch& /*sketch*/, GObj* /*obj*/, int32_t /*page*/,
                                   bool* /*cancelled*/) {
    return false;
  }
};

DialogServices& DialogSvc();

}  // namespace vel
