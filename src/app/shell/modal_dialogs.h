#pragma once
// The dialogs the engine and the commands ask the shell to run by kind,
// and the few that they run directly. A dialog that is not part of the
// program (yet) answers false, as Cancel would, without showing anything.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/dialog_kind.h"

namespace vel {

inline constexpr int32_t kToolNameHelpTopic = 62;
inline constexpr size_t kMaxToolName = 255;  // characters

// The Preferences sheets (DialogKind::Preferences and
// AdvancedPreferences; the context is the sheet's),
// a seam that the preferences module answers; false as Cancel without it.
struct PreferenceSheetRunnerHook {
  bool (*run)(void* context, bool advanced, int32_t helpTopic) = nullptr;
};

// Called when a field of the dialog changes.
using DialogFieldCallback = void (*)(void* ownerData, void* context);

// Runs the dialog of the kind modally; true when it ended with OK.
bool RunModalDialog(void* ownerData, DialogFieldCallback callback, DialogKind kind, void* context,
                    int32_t helpTopic);
// Whether the kind names a dialog of the table (built or not).
bool IsModalDialogKind(DialogKind kind);

bool RunCalculatorDialog(int32_t mode, double* value);
// The name is copied back whatever the answer (at most kMaxToolName).
bool RunToolNameDialog(std::u16string* name);
// The entry of a web-service item: a text shorter than bufferSize UTF-16
// units, shown from *text and copied back on OK (at most bufferSize units,
// never half a surrogate pair). Kinds: the lesson link and the exchange
// space; owner is the parent widget or null; the Help button opens the
// topic.
bool RunWebServiceDialog(size_t bufferSize, DialogKind kind, std::u16string* text, void* owner,
                         int32_t helpTopic = 0);
bool RunNameDialog(std::u16string* text);

}  // namespace vel
