/*
 * Measures, draws and fits text by splitting it into segments that either use the current font or
 * need a substitute face. Measuring and drawing store the outcome in the caller's status word, so
 * a text known to need one font skips the split next time. Fitting reads that word but does not
 * record an outcome. With a device context present, these functions work in the font selected on
 * it, so the caller must select the style's font first. Without one, measuring and fitting turn to
 * the desktop's context and drawing does nothing.
 */
#include "render/text_runs.h"

#include <algorithm>
#include <vector>

#include "render/device_context.h"
#include "render/font_fallback.h"
#include "render/measuring_context.h"
#include "render/render_context.h"
#include "render/style_fonts.h"
#include "render/text_cache.h"

namespace vel {
namespace {

QString ToQString(const char16_t* text, int32_t length) {
  if (text == nullptr || length <= 0) return QString();
  return QString::fromUtf16(text, length);
}

DeviceContext* StateDc(TextDrawState* state) {
  return state && state->context ? state->context->hdc : nullptr;
}

uint32_t& StatusOr(uint32_t* status, uint32_t* scratch) {
  return status ? *status : *scratch;
}

// Measures a text in a font on a device context, the context's own font
// put back afterwards.
int32_t WidthIn(DeviceContext* dc, const PaintResourceHandle& font, const QString& text) {
  const PaintResourceHandle previous = dc->SelectObject(font);
  int32_t width = 0;
  dc->GetTextExtent(text, &width, nullptr);
  dc->SelectObject(previous);
  return width;
}

}  // namespace

void ResetFallbackStatus(uint32_t* status, int16_t font) {
  if (status == nullptr) return;
  // Going through uint16_t keeps a negative font number from spreading into the upper bits: -1 is
  // compared as 0xFFFF.
  const uint32_t p = static_cast<uint16_t>(font);
  // A low byte outside 1 to 3 also counts as stale, which is how a zeroed word becomes valid. For
  // font 5, the word 0x00030002 turns into 0x00050001.
  if ((*status >> 16) != p || (*status & 0xFF) < kFallbackUnknown ||
      (*status & 0xFF) > kFallbackSubstitute) {
    *status = (p << 16) + kFallbackUnknown;
  }
}

bool MeasureTextRunWidths(TextDrawState* state, uint32_t* status, const char16_t* text,
                          int32_t length, int32_t* width) {
  if (width) *width = 0;
  if (state == nullptr) return false;
  // Stands in for a missing status word. It starts at zero on each call, so such callers go
  // through the full split every time.
  uint32_t scratch = 0;
  uint32_t& word = StatusOr(status, &scratch);
  ResetFallbackStatus(&word, state->style.font);
  const QString s = ToQString(text, length);
  DeviceContext* dc = StateDc(state);
  if ((word & 0xFF) == kFallbackSingleFont) {
    int32_t w = 0;
    if (dc != nullptr && dc->GetTextExtent(s, &w, nullptr)) {
      if (width) *width = w;
      return true;
    }
    // Reached when there is no device context or its measurement failed. The cached font is
    // preferred, to avoid building a new one from the style.
    const PaintResourceHandle cached = TextCacheFont();
    const PaintResourceHandle font =
        cached ? cached : MakeFontObject(CreateFontForStyle(state->style));
    if (width) *width = WidthIn(DesktopDeviceContext(), font, s);
    return true;
  }
  // Off a paint the desktop measures, in a font made for the style.
  PaintResourceHandle restore;
  // The restore handle is filled only in this branch, and the test on it after the loop keeps a
  // caller's own device context from being touched.
  if (dc == nullptr) {
    dc = DesktopDeviceContext();
    restore = dc->SelectObject(MakeFontObject(CreateFontForStyle(state->style)));
  }
  const QFont baseFont = dc->CurrentFont()->font;
  bool used = false;
  int32_t total = 0;
  for (const FontSegment& seg : SplitFontFallback(baseFont, s)) {
    const QString part = s.mid(seg.start, seg.length);
    if (seg.substitute) {
      used = true;
      total += WidthIn(dc, MakeFontObject(FallbackFontFor(baseFont, seg.face)), part);
    } else {
      int32_t w = 0;
      dc->GetTextExtent(part, &w, nullptr);
      total += w;
    }
  }
  if (restore) dc->SelectObject(restore);
  // Stored under the style's font number, so that a later change of font makes ResetFallbackStatus
  // discard the result.
  word = (static_cast<uint32_t>(static_cast<uint16_t>(state->style.font)) << 16) +
         (used ? kFallbackSubstitute : kFallbackSingleFont);
  if (width) *width = total;
  return true;
}

void DrawTextLine(TextDrawState* state, const QString& text, int32_t ascent, int32_t descent) {
  DeviceContext* dc = StateDc(state);
  if (dc == nullptr) return;
  // The top is the baseline less the ascent: baseline 100 and ascent 12 give 88. The far edges are
  // just a generous limit for the calculation that follows.
  ShortRect rect = ShortRect::FromEdges(state->x, int64_t{state->baseline} - ascent, 30000, 30000);
  dc->DrawText(text, &rect, kDtCalcRect | kDtSingleLine | kDtNoPrefix);
  // DrawText clips to its rectangle, so the calculated box is widened by the ascent and deepened
  // by the descent to leave room for glyphs that overhang their measured extent.
  rect = ShortRect::FromEdges(rect.left, rect.top, int64_t{rect.right} + ascent,
                              int64_t{rect.bottom} + descent);
  dc->DrawText(text, &rect, kDtSingleLine | kDtNoPrefix);
}

void DrawTextRun(uint32_t* status, TextDrawState* state, const char16_t* text, int32_t length,
                 int32_t ascent, int32_t descent) {
  DeviceContext* dc = StateDc(state);
  if (dc == nullptr) return;
  uint32_t scratch = 0;
  uint32_t& word = StatusOr(status, &scratch);
  ResetFallbackStatus(&word, state->style.font);
  const QString s = ToQString(text, length);
  if ((word & 0xFF) == kFallbackSingleFont) {
    DrawTextLine(state, s, ascent, descent);
    return;
  }
  // Keeps hold of the base font while substitutes are selected, since it is both the source of
  // each fallback font and what gets selected again afterwards.
  const PaintResourceHandle baseHandle = dc->CurrentFont();
  const int16_t startX = state->x;
  bool used = false;
  for (const FontSegment& seg : SplitFontFallback(baseHandle->font, s)) {
    const QString part = s.mid(seg.start, seg.length);
    int32_t w = 0;
    if (seg.substitute) {
      used = true;
      TextMetricsInfo baseMetrics;
      dc->GetTextMetrics(&baseMetrics);
      dc->SelectObject(MakeFontObject(FallbackFontFor(baseHandle->font, seg.face)));
      // The fallback face's line stands on the same baseline.
      TextMetricsInfo subMetrics;
      dc->GetTextMetrics(&subMetrics);
      // The ascent grows by the difference between the faces. With ascent 12, a base face of 12
      // and a substitute of 15, the line starts 15 above the baseline, where the taller face needs
      // it.
      DrawTextLine(state, part, ascent + subMetrics.ascent - baseMetrics.ascent,
                   descent + subMetrics.descent - baseMetrics.descent);
      // The advance has to be taken before the base font returns, or the next segment would start
      // at the wrong place.
      dc->GetTextExtent(part, &w, nullptr);
      dc->SelectObject(baseHandle);
    } else {
      DrawTextLine(state, part, ascent, descent);
      dc->GetTextExtent(part, &w, nullptr);
    }
    // DrawTextLine takes its left edge from the state, so the pen moves there for each segment;
    // the starting x is put back after the loop and the caller advances by itself.
    state->x = static_cast<int16_t>(std::clamp(state->x + w, -32768, 32767));
  }
  state->x = startX;
  word = (static_cast<uint32_t>(static_cast<uint16_t>(state->style.font)) << 16) +
         (used ? kFallbackSubstitute : kFallbackSingleFont);
}

bool FitTextInWidth(int32_t available, DeviceContext* dc, const QString& text, int32_t* count,
                    int32_t* split) {
  if (count) *count = 0;
  if (split) *split = 0;
  if (dc == nullptr) return false;
  int32_t fit = 0;
  std::vector<int32_t> extents;
  if (!dc->GetTextExtentEx(text, available, &fit, &extents)) return false;
  const int32_t n = static_cast<int32_t>(text.size());
  if (fit >= n) {
    if (count) *count = n;
    return true;
  }
  // The extents are running totals, so one character's width is the difference of neighbours. The
  // entry just past the fitted characters is read as well.
  const int32_t before = fit > 0 ? extents[static_cast<size_t>(fit - 1)] : 0;
  const int32_t next = extents[static_cast<size_t>(fit)] - before;
  const int32_t left = available - before;
  // The break snaps to the nearer edge of the next character. With extents 10, 20, 30 and 26
  // available, 6 is left, more than half of 10, so the count is 3. With 24 available only 4 is
  // left, so the count is 2 and split is 1. An exact half stays before the character.
  if (next / 2.0 < left) {
    if (count) *count = fit + 1;
  } else {
    if (count) *count = fit;
    if (split) *split = 1;
  }
  return true;
}

void FitTextRun(uint32_t* status, TextDrawState* state, const char16_t* text, int32_t length,
                int32_t available, int32_t* count, int32_t* split) {
  if (count) *count = 0;
  if (split) *split = 0;
  DeviceContext* dc = StateDc(state);
  if (dc == nullptr) dc = DesktopDeviceContext();
  uint32_t scratch = 0;
  uint32_t& word = StatusOr(status, &scratch);
  // Without a state there is no font to check the word against, so it is used as it comes; a zero
  // word leads to the split.
  if (state != nullptr) ResetFallbackStatus(&word, state->style.font);
  const QString s = ToQString(text, length);
  if ((word & 0xFF) == kFallbackSingleFont) {
    FitTextInWidth(available, dc, s, count, split);
    return;
  }
  const PaintResourceHandle baseHandle = dc->CurrentFont();
  const std::vector<FontSegment> segments = SplitFontFallback(baseHandle->font, s);
  int32_t counted = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    const FontSegment& seg = segments[i];
    const QString part = s.mid(seg.start, seg.length);
    const PaintResourceHandle font =
        seg.substitute ? MakeFontObject(FallbackFontFor(baseHandle->font, seg.face)) : baseHandle;
    const int32_t w = WidthIn(dc, font, part);
    // Whole segments are used up while they fit. With segments 30 and 40 wide and 50 available,
    // the first is counted and the second is fitted into the remaining 20. The last segment goes
    // to FitTextInWidth even when it fits, so the split result is set there too.
    if (w <= available && i + 1 < segments.size()) {
      available -= w;
      counted += seg.length;
      continue;
    }
    const PaintResourceHandle previous = dc->SelectObject(font);
    int32_t n = 0;
    FitTextInWidth(available, dc, part, &n, split);
    dc->SelectObject(previous);
    counted += n;
    break;
  }
  if (count) *count = counted;
}

}  // namespace vel
