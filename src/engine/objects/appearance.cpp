/*
 * Lends one object's look to another while a walker runs. CallWithAppearanceOf saves the target's
 * display fields, overwrites them with the source's and passes DrawTarget to the walker, which
 * calls back to draw. DrawTarget then picks the class's drawing function by the call's value, and
 * the saved fields return once the walker is done.
 */
#include "engine/objects/appearance.h"

#include "engine/sketch/class_table.h"

namespace vel {
namespace {

int32_t g_nesting = 0;

struct Appearance {
  int32_t hidden;
  uint8_t displayFlags;
  float opacity;
  int32_t defined;
  int32_t lineWidth;
  int32_t lineStyle;
  int32_t pointStyle;
  uint32_t color;
};

Appearance Take(const GObj* obj) {
  // The values are matched by position, so their order must follow the struct's members; two
  // swapped int32_t fields would still compile.
  return Appearance{obj->hidden,    obj->displayFlags, obj->opacity,    obj->defined,
                    obj->lineWidth, obj->lineStyle,    obj->pointStyle, obj->color};
}

void Give(const Appearance& a, GObj* obj) {
  obj->hidden = a.hidden;
  obj->displayFlags = a.displayFlags;
  obj->opacity = a.opacity;
  obj->defined = a.defined;
  obj->lineWidth = a.lineWidth;
  obj->lineStyle = a.lineStyle;
  obj->pointStyle = a.pointStyle;
  obj->color = a.color;
}

void DrawTarget(const AppearanceCall& call) {
  GObj* obj = call.target;
  const GObjClass* cls = obj ? GetClass(obj->classIndex) : nullptr;
  if (cls == nullptr || call.dc == nullptr) return;
  switch (call.value) {
    case 0:
      if (cls->Draw) cls->Draw(call.dc, obj);
      break;
    case 1:
      if (cls->DrawSelection) cls->DrawSelection(call.dc, obj);
      break;
    case 2:
      if (cls->DrawScaled) cls->DrawScaled(call.dc, obj, static_cast<OutputRecord*>(call.data));
      break;
    default:
      break;
  }
}

}  // namespace

void CallWithAppearanceOf(const GObj* source, GObj* target, int32_t value, DrawContext* dc,
                          AppearanceWalker walker, void* walkerData, const char16_t* text,
                          void* data) {
  if (source == nullptr || target == nullptr || walker == nullptr) return;
  const Appearance own = Take(target);
  Give(Take(source), target);
  // A count, not a flag: when a nested call ends, 2 drops to 1 and the outer one still shows.
  ++g_nesting;
  walker(walkerData, &DrawTarget, AppearanceCall{target, value, dc, text, data});
  --g_nesting;
  Give(own, target);
}

int32_t AppearanceNestingLevel() {
  return g_nesting;
}

}  // namespace vel
