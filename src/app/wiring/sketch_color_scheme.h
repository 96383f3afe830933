#pragma once
// After the preferences changed the colours (their pages 6 and 7), the
// sketch's scheme goes to its active view and its document's views repaint.
// The preferences sheet calls it with its sketch and the page that changed.
#include <cstdint>

namespace vel {

struct Sketch;

inline constexpr int32_t kColorPreferencePage = 6;
inline constexpr int32_t kColorDefaultsPreferencePage = 7;

// Whether the sketch's scheme was applied: only for those two pages, with a
// sketch shown in a view.
bool ApplySketchColorScheme(Sketch* sketch, int32_t page);

}  // namespace vel
