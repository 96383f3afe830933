/*
 * Keeps the fonts and pens selected for formatted text alive through nested drawing levels, and
 * skips selecting them again where it can. BeginTextDrawing opens a level through PushTextState,
 * the Select functions record each new object under the current depth, and EndTextDrawing closes
 * the level through PopTextState, which restores the device context and drops that level's
 * objects. All of it shares one static cache without a lock, so calls must come in matched pairs
 * and from one thread at a time.
 */
#include "render/text_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "render/device_context.h"
#include "render/primitive_pen.h"
#include "render/render_context.h"
#include "render/style_fonts.h"

namespace vel {
namespace {

// Holds a font or pen for as long as the level that selected it is open.
struct CacheEntry {
  PaintResourceHandle object;
  int32_t level;
};

// Kept apart from the cache entries: the handle keeps the pen alive while pushed, and the old
// colour lets nested pushes unwind.
struct PenStackEntry {
  PaintResourceHandle pen;
  DeviceContext* dc;
  int32_t savedIndex;
  ColorRef previousColour;
};

using FontKey = std::array<int16_t, 8>;

struct TextCache {
  std::vector<CacheEntry> entries;
  int32_t depth = 0;
  PaintResourceHandle cachedFont;
  FontKey key{};
  PaintResourceHandle cachedPen;
  ColorRef penColour = 0;
  int32_t penWidth = 0;
  // A pen selected in one device context is not selected in another, so reuse also asks for the
  // same one.
  DeviceContext* penDc = nullptr;
  DeviceContext* outerDc = nullptr;
  PaintResourceHandle rememberedPen;
  float textOpacity = 1.0f;
  ColorRef pushedColour = 0;
  bool tempSurface = false;
  std::vector<PenStackEntry> penStack;
};

TextCache& TheTextCache() {
  static TextCache cache;
  return cache;
}

// Colour is left out, because SelectTextStyle sets the text colour on each call whether or not the
// font changes.
FontKey KeyOf(const TextStyle& s) {
  return {s.font, s.size, s.weight, s.slant, s.underline, s.decoration, s.width, s.sizeSteps};
}

// The calculator's override replaces the style's colour when set.
TextStyle WithOverride(const RenderContext* context, TextStyle style) {
  // Three zeros mean no override, so an override of pure black leaves the style's own colour.
  const uint16_t* o = context->textColorOverride;
  if (o[0] != 0 || o[1] != 0 || o[2] != 0) {
    style.red = static_cast<int16_t>(o[0]);
    style.green = static_cast<int16_t>(o[1]);
    style.blue = static_cast<int16_t>(o[2]);
  }
  return style;
}

ColorRef StateColour(const TextDrawState* state, double opacity) {
  return TextColourOfStyle(WithOverride(state->context, state->style), state->context->background,
                           opacity);
}

}  // namespace

void PushTextState(RenderContext* context) {
  if (context == nullptr) return;
  TextCache& cache = TheTextCache();
  bool temporary = false;
  if (context->surface == nullptr) {
    context->textTempSurface = DrawSurface::CreateForDc(context->windowDc);
    // The temporary surface is owned by the context and only attached here; PopTextState detaches
    // it when the outermost level closes.
    context->AttachSurface(context->textTempSurface.get());
    // The level needs a device context to save.
    context->SetDrawingMode(kModeDevice);
    temporary = context->surface != nullptr;
  }
  DeviceContext* dc = context->hdc;
  if (dc != nullptr) dc->SaveDC();
  if (cache.depth == 0) {
    cache.entries.clear();
    // Levels opened by a push count from 1, so this entry at level 0 outlasts them and
    // PopTextState has one to keep. Its handle is null without a device context.
    cache.entries.push_back(CacheEntry{dc ? dc->CurrentFont() : nullptr, 0});
    cache.cachedFont = nullptr;
    cache.key[0] = 0;
    cache.outerDc = dc;
    cache.tempSurface = temporary;
  }
  cache.depth += 1;
}

void PopTextState(RenderContext* context) {
  TextCache& cache = TheTextCache();
  if (context == nullptr || cache.depth <= 0) return;
  // Takes back the state saved by the matching push, so a PushTextPen made in between has to be
  // popped first.
  if (context->hdc != nullptr) context->hdc->RestoreDC(-1);
  size_t keep = 0;
  // Entries lie in level order, so the last one from an outer level marks where to cut. Levels 0,
  // 1, 1, 2 at depth 2 give keep = 2, and only the last entry goes.
  for (size_t i = cache.entries.size(); i-- > 0;) {
    if (cache.entries[i].level < cache.depth) {
      keep = i;
      break;
    }
  }
  for (size_t i = cache.entries.size(); i-- > keep + 1;) {
    const PaintResourceHandle& obj = cache.entries[i].object;
    if (obj && obj == cache.cachedPen) cache.cachedPen = nullptr;
    if (obj && obj == cache.cachedFont) {
      cache.cachedFont = nullptr;
      for (size_t j = i; j-- > 0;) {
        const PaintResourceHandle& older = cache.entries[j].object;
        if (j <= keep && older && older->kind == PaintResourceKind::kFont) {
          cache.cachedFont = older;
          break;
        }
      }
    }
  }
  cache.depth -= 1;
  if (cache.depth == 0) {
    cache.entries.clear();
    if (cache.tempSurface) {
      cache.tempSurface = false;
      // Detached before the reset, or the context would go on pointing at a destroyed surface. A
      // surface attached by someone else in the meantime is left alone.
      if (context->surface == context->textTempSurface.get()) context->AttachSurface(nullptr);
      context->textTempSurface.reset();
    }
  } else {
    cache.entries.resize(keep + 1);
  }
}

void BeginTextDrawing(TextDrawState* state) {
  if (state == nullptr || state->context == nullptr) return;
  TextCache& cache = TheTextCache();
  RenderContext* context = state->context;
  // SelectTextStyle fades by this remembered value, while the pen functions read the opacity of
  // the state they are given.
  cache.textOpacity = state->opacity;
  context->BeginHdcDrawing();
  DeviceContext* dc = context->hdc;
  if (dc != nullptr) {
    context->savedBkMode = dc->SetBkMode(kBkTransparent);
    // Taken before the push and only at the outermost level, so nested calls do not replace the
    // pen that the last EndTextDrawing puts back.
    if (cache.depth == 0) cache.rememberedPen = dc->CurrentPen();
  }
  PushTextState(context);
}

void EndTextDrawing(TextDrawState* state) {
  if (state == nullptr || state->context == nullptr) return;
  TextCache& cache = TheTextCache();
  RenderContext* context = state->context;
  // Popped first, because the depth it leaves tells whether this was the outermost call.
  PopTextState(context);
  // Read after the pop, which may have detached the temporary surface.
  DeviceContext* dc = context->hdc;
  if (cache.depth == 0 && dc != nullptr && cache.rememberedPen &&
      dc->CurrentPen() != cache.rememberedPen) {
    dc->SelectObject(cache.rememberedPen);
  }
  if (cache.depth == 0) cache.rememberedPen = nullptr;
  if (dc != nullptr && context->savedBkMode != 0) dc->SetBkMode(context->savedBkMode);
  context->EndHdcDrawing();
}

void SelectTextStyle(TextDrawState* state) {
  if (state == nullptr || state->context == nullptr) return;
  DeviceContext* dc = state->context->hdc;
  if (dc == nullptr) return;
  TextCache& cache = TheTextCache();
  dc->SetTextColor(StateColour(state, cache.textOpacity));
  PrimitivePen& pen = CurrentPrimitivePen();
  // The primitive pen carries its opacity in a separate field, so the colour is taken at full
  // strength; otherwise the fading would count twice.
  pen.colour = StateColour(state, 1.0);
  pen.opacity = cache.textOpacity;
  const FontKey key = KeyOf(state->style);
  // The device context is asked too, since a restore or another caller may have selected a
  // different font.
  if (cache.entries.size() > 1 && cache.cachedFont && dc->CurrentFont() == cache.cachedFont &&
      key == cache.key) {
    return;
  }
  PaintResourceHandle font = MakeFontObject(CreateFontForStyle(state->style));
  // The font replaced here stays in its own entry, as closing the level can bring it back into the
  // device context.
  cache.entries.push_back(CacheEntry{font, cache.depth});
  dc->SelectObject(font);
  cache.cachedFont = font;
  cache.key = key;
}

void SelectTextPen(TextDrawState* state, int32_t width) {
  if (state == nullptr || state->context == nullptr) return;
  DeviceContext* dc = state->context->hdc;
  if (dc == nullptr) return;
  TextCache& cache = TheTextCache();
  // The colour already includes the opacity, so a change of opacity alone can also call for a new
  // pen.
  const ColorRef colour = StateColour(state, state->opacity);
  if (cache.cachedPen && dc->CurrentPen() == cache.cachedPen && cache.penColour == colour &&
      cache.penWidth == width && cache.penDc == dc) {
    return;
  }
  PaintResourceHandle pen = MakeSolidPen(width, colour);
  cache.entries.push_back(CacheEntry{pen, cache.depth});
  dc->SelectObject(pen);
  cache.cachedPen = pen;
  cache.penColour = colour;
  cache.penWidth = width;
  cache.penDc = dc;
}

void SetTextPenWidth(TextDrawState* state, double width) {
  // Rounds half up: 1.4 gives 1 and 1.5 gives 2. Clamping comes before the cast, which is
  // undefined for values beyond the integer's range; NaN and infinities give 1, and so do widths
  // that round below 1.
  int32_t w = std::isfinite(width) ? static_cast<int32_t>(std::clamp(width + 0.5, 0.0, 1000.0)) : 1;
  SelectTextPen(state, w < 1 ? 1 : w);
}

void PushTextPen(TextDrawState* state) {
  if (state == nullptr || state->context == nullptr) return;
  DeviceContext* dc = state->context->hdc;
  if (dc == nullptr) return;
  TextCache& cache = TheTextCache();
  const ColorRef colour = StateColour(state, state->opacity);
  PaintResourceHandle pen = MakeSolidPen(1, colour);
  // Saved before the pen and brush are selected, so that restoring this index undoes both.
  const int32_t index = dc->SaveDC();
  cache.penStack.push_back(PenStackEntry{pen, dc, index, cache.pushedColour});
  cache.pushedColour = colour;
  dc->SelectObject(pen);
  dc->SelectObject(StockNullBrush());
}

void PopTextPen(TextDrawState* /*state*/) {
  TextCache& cache = TheTextCache();
  if (cache.penStack.empty()) return;
  // Copied, since a reference would dangle after pop_back. The copy also keeps the pen alive until
  // the device context has let go of it.
  const PenStackEntry entry = cache.penStack.back();
  cache.penStack.pop_back();
  // Restores the device context recorded at the push, whatever state the caller passes.
  if (entry.dc != nullptr) entry.dc->RestoreDC(entry.savedIndex);
  cache.pushedColour = entry.previousColour;
}

// Reads 0 while no pen is pushed, as each pop puts back the colour before it.
ColorRef PushedTextColour() {
  return TheTextCache().pushedColour;
}

int32_t TextCacheDepth() {
  return TheTextCache().depth;
}
int32_t TextCacheEntryCount() {
  return static_cast<int32_t>(TheTextCache().entries.size());
}
PaintResourceHandle TextCacheFont() {
  return TheTextCache().cachedFont;
}

}  // namespace vel
