#pragma once
// For timing start-up from outside the process: with the environment
// variable below set to 1, the program writes "first paint" on its standard
// output once a sketch view has first painted, so a benchmark can time
// process start to first paint side by side with other programs.
class QApplication;

namespace vel {

inline constexpr char kFirstPaintProbeVariable[] = "VELORA_FIRST_PAINT_PROBE";

// Installs the probe when the variable asks for it; otherwise nothing.
void InstallFirstPaintProbe(QApplication* app);

}  // namespace vel
