#pragma once
// The bars of the main frame that a hosting program may show or hide.
namespace vel {

enum class FrameBar { kMenu, kToolbox, kStatusBar };

}  // namespace vel
