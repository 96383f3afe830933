#pragma once
// The process-wide mouse hook of sketch-interactive dialogs. Such a dialog
// runs without Qt's modality, since that would drop every press on the
// sketch views before any code saw it; this application event filter keeps
// the rest of the program out of reach instead, taking input where it
// enters (at the window, before the widget under the pointer or the focus
// hears of it):
// - while the dialog's loop runs, input for any other window is eaten; a
//   press beeps and brings the dialog back to the front;
// - while the dialog is active (the hook serves it), pointer input over a
//   client area outside it goes to the dialog, which offers presses on the
//   sketch view to the object pick.
// A popup or another modal loop on top blocks input itself; the hook then
// lets everything pass.
namespace vel {

class VelDialog;

class DialogMouseHook {
 public:
  // One dialog is served at a time; serving another replaces it.
  static void Serve(VelDialog* dialog);
  // Stops serving the dialog; nothing when another one is served.
  static void Release(VelDialog* dialog);
  static VelDialog* Served();

  // The loop of a sketch-interactive dialog starts and ends; loops nest.
  static void BeginLoop(VelDialog* dialog);
  static void EndLoop(VelDialog* dialog);
  // True while such a loop runs.
  static bool LoopRunning();
};

}  // namespace vel
