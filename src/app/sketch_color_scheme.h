#pragma once
// After the preferences changed the colours (their pages 6 and 7), the
// current sketch's scheme goes to its active view and its document's views
// repaint. The preferences sheet calls it with the page that changed.
#include <cstdint>

namespace vel {

inline constexpr int32_t kColorPreferencePage = 6;
inline constexpr int32_t kColorDefaultsPreferencePage = 7;

// Whether the scheme was applied: only for those two pages, with a current
// sketch shown in a view.
bool ApplySketchColorScheme(int32_t page);

}  // namespace vel
