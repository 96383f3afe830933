#pragma once
// The dialogs library's answers to the engine's dialog seam: the dialogs
// the engine and the text library run (missing givens, label-multiple),
// and keeping a dialog that was active out of reach while another runs.
namespace vel {

class Modules;

// Disables the active modal dialog (or a dialog in a modal loop of its
// own) and the program's modeless windows; a token for
// RestoreActiveDialogs, null when no dialog was active.
void* DisableActiveDialogs();
// Enables what the token disabled and activates the dialog again.
void RestoreActiveDialogs(void* token);

void InstallDialogServicesImpl(Modules& modules);

}  // namespace vel
