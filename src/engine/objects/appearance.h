#pragma once
// Drawing an object in another object's appearance: the family drawing of
// loci and iterated images lends the traced object the family's look for
// each sample.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct DrawContext;
struct OutputRecord;

// What one call hands to the walker and on to the drawing callback.
struct AppearanceCall {
  GObj* target = nullptr;
  int32_t value = 0;  // 0 plain, 1 selected look, 2 scaled (data is the output record)
  DrawContext* dc = nullptr;
  const char16_t* text = nullptr;
  void* data = nullptr;
};

// Draws the target once, as it is at the moment, by the call's value.
using AppearanceDrawFn = void (*)(const AppearanceCall& call);
// Visits the samples: sets the target's geometry for each and calls draw.
using AppearanceWalker = void (*)(void* walkerData, AppearanceDrawFn draw,
                                  const AppearanceCall& call);

// GObj::CallWithAppearanceOf: the target wears the source's hidden state,
// display flags, opacity, defined flag, line width, line style, point style
// and colour while the walker runs, then gets its own values back.
void CallWithAppearanceOf(const GObj* source, GObj* target, int32_t value, DrawContext* dc,
                          AppearanceWalker walker, void* walkerData, const char16_t* text,
                          void* data);
// Nonzero while some object is drawn in another's appearance.
int32_t AppearanceNestingLevel();

}  // namespace vel
