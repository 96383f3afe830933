#pragma once
// What the engine and the values library need of the dialogs and property
// sheets library.
#include <cstdint>
#include <string>

namespace vel {

struct TextNode;

// The parameter dialog's record: what it shows and what the user chose.
struct ParameterDialogRecord {
  std::u16string title;
  std::u16string name;
  double value = 1.0;
  int32_t precision = 2;
  int32_t unitKind = 0;  // 0 none, 1 angle, 2 distance
  int32_t editableInPlace = 0;
};

class DialogServices {
 public:
  virtual ~DialogServices() = default;
  // The modal parameter dialog; 1 on OK (the record then holds the choice).
  virtual int32_t RunParameterDialog(ParameterDialogRecord* /*record*/) { return 0; }
  // Disables the active dialog or property sheet and the modeless windows
  // while another modal dialog runs; a token for RestoreActiveDialog, null
  // when there is none.
  virtual void* DisableActiveDialog() { return nullptr; }
  virtual void RestoreActiveDialog(void* /*token*/) {}
  // The missing-givens dialog, run modally over the message (a formatted
  // text that stays the caller's).
  virtual void RunMissingGivensDialog(TextNode* /*message*/) {}
};

DialogServices& DialogSvc();
// Null restores the do-nothing default; a second implementation is refused.
bool InstallDialogServices(DialogServices* services);

}  // namespace vel
