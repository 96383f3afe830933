#include "render/solid_strokes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vel {
namespace {

// Each byte of x times a / 255, rounded.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// c: the coverage, 0..255.
inline void Blend(uint32_t* d, uint32_t src, uint32_t c) {
  if (c == 0) return;
  const uint32_t s = c == 255 ? src : ByteMul(src, c);
  const uint32_t alpha = s >> 24;
  *d = alpha == 255 ? s : s + ByteMul(*d, 255 - alpha);
}

// The area of a pixel (a unit square) lying less than x beyond its centre
// along the unit normal (nx, ny) of a straight edge.
class EdgeArea {
 public:
  EdgeArea(double nx, double ny)
      : big_(std::max(std::fabs(nx), std::fabs(ny))),
        small_(std::min(std::fabs(nx), std::fabs(ny))),
        half_((big_ + small_) / 2),
        corner_(small_ > 0 ? 1 / (2 * big_ * small_) : 0),
        inverseBig_(1 / big_) {}
  double Reach() const { return half_; }
  double operator()(double x) const {
    const double u = x + half_;
    if (u <= 0) return 0;
    if (u >= big_ + small_) return 1;
    if (u < small_) return u * u * corner_;
    if (u <= big_) return (u - small_ / 2) * inverseBig_;
    const double v = big_ + small_ - u;
    return 1 - v * v * corner_;
  }

 private:
  double big_;
  double small_;
  double half_;
  double corner_;
  double inverseBig_;
};

// n pixels blended with the same premultiplied source s.
inline void BlendRun(uint32_t* d, int n, uint32_t s) {
  const uint32_t keep = 255 - (s >> 24);
  if (keep == 0) {
    std::fill(d, d + n, s);
    return;
  }
  int i = 0;
#if defined(__SSE2__)
  // Four pixels at a time, each channel as ByteMul rounds it: t = x·keep,
  // (t + t / 256 + 128) / 256, which stays within 16 bits.
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(keep));
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i source = _mm_set1_epi32(static_cast<int32_t>(s));
  const auto scale = [&](__m128i x) {
    const __m128i t = _mm_mullo_epi16(x, factor);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i scaled =
        _mm_packus_epi16(scale(_mm_unpacklo_epi8(x, zero)), scale(_mm_unpackhi_epi8(x, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi32(scaled, source));
  }
#endif
  for (; i < n; ++i) d[i] = s + ByteMul(d[i], keep);
}

// The table made for key, of the last few a thread asked for: tables are
// built per pen width or colour and strokes repeat a handful of them.
template <class Table, class Key, size_t kKept = 4>
const Table& KeptTable(Key key) {
  thread_local std::vector<std::unique_ptr<Table>> kept;
  for (const auto& k : kept) {
    if (k->KeyOf() == key) return *k;
  }
  if (kept.size() >= kKept) kept.erase(kept.begin());
  kept.push_back(std::make_unique<Table>(key));
  return *kept.back();
}

// The source at each coverage 0..255, for colours drawn again and again;
// a thread keeps the last several (a sketch's kinds of objects and their
// selection marks come in several colours, drawn by turns).
class CoveredSources {
 public:
  explicit CoveredSources(uint32_t src) : src_(src) {
    for (uint32_t c = 0; c < 256; ++c) table_[c] = ByteMul(src, c);
  }
  uint32_t KeyOf() const { return src_; }
  uint32_t At(uint32_t coverage) const { return table_[coverage]; }

  static const CoveredSources& For(uint32_t src) {
    return KeptTable<CoveredSources, uint32_t, 16>(src);
  }

 private:
  uint32_t src_;
  uint32_t table_[256];
};

// floor and ceil of values well within int's range, without the calls
// or sequences the compiler makes for the general ones.
inline int FloorToInt(double v) {
  const int i = static_cast<int>(v);
  return i - (v < i ? 1 : 0);
}
inline int CeilToInt(double v) {
  const int i = static_cast<int>(v);
  return i + (v > i ? 1 : 0);
}

uint32_t* TargetRow(const PixelTarget& t, int y) {
  return reinterpret_cast<uint32_t*>(t.bits + t.stride * y);
}

// The coverage of a pixel by a ring of the half width, by the tangent of
// the radial direction's angle to the nearer axis (kAngles steps) and the
// pixel centre's distance from the circle (steps of 1/kSteps pixel, from
// -reach), as 0..255. Built per half width; a thread keeps the last few.
class RingCoverage {
 public:
  static constexpr int kAngles = 32;
  static constexpr double kSteps = 32;

  explicit RingCoverage(double halfWidth) : halfWidth_(halfWidth) {
    reach_ = halfWidth + 0.7072;
    span_ = static_cast<int>(std::ceil(2 * reach_ * kSteps)) + 2;
    table_.resize(static_cast<size_t>((kAngles + 1) * span_));
    whole_.resize(static_cast<size_t>(kAngles + 1));
    for (int a = 0; a <= kAngles; ++a) {
      // The normal's components for the tangent a / kAngles.
      const double tangent = static_cast<double>(a) / kAngles;
      const double big = 1 / std::sqrt(1 + tangent * tangent);
      const EdgeArea edge(big, big * tangent);
      for (int i = 0; i < span_; ++i) {
        const double d = i / kSteps - reach_;
        const double c = std::clamp(edge(halfWidth - d) - edge(-halfWidth - d), 0.0, 1.0);
        table_[static_cast<size_t>(a * span_ + i)] = static_cast<uint8_t>(c * 255 + 0.5);
      }
      // The indices of whole coverage, one range: the coverage rises to
      // its plateau and falls again.
      Whole& whole = whole_[static_cast<size_t>(a)];
      for (int i = 0; i < span_; ++i) {
        if (table_[static_cast<size_t>(a * span_ + i)] != 255) continue;
        if (whole.first > whole.last) whole.first = i;
        whole.last = i;
      }
    }
  }
  double Reach() const { return reach_; }
  // d: the distance from the circle, |d| < reach; tangent in 0..1.
  uint32_t At(double d, double tangent) const { return Row(tangent).At(Index(d)); }

  // The coverages for one tangent, by index: a straight band's across it
  // are a ring's at that tangent.
  // Indices first..last of whole coverage (none when first > last).
  struct Whole {
    int first = 1;
    int last = 0;
  };
  class Coverages {
   public:
    Coverages(const uint8_t* row, int span, Whole whole)
        : row_(row), last_(span - 1), whole_(whole) {}
    uint32_t At(double index) const { return row_[std::clamp(static_cast<int>(index), 0, last_)]; }
    uint32_t AtEntry(int64_t entry) const { return row_[std::clamp<int64_t>(entry, 0, last_)]; }
    const Whole& WholeIndices() const { return whole_; }

   private:
    const uint8_t* row_;
    int last_;
    Whole whole_;
  };
  static int TangentIndex(double tangent) { return static_cast<int>(tangent * kAngles + 0.5); }
  Coverages Row(double tangent) const { return RowAt(TangentIndex(tangent)); }
  Coverages RowAt(int a) const {
    return Coverages(table_.data() + static_cast<size_t>(a * span_), span_,
                     whole_[static_cast<size_t>(a)]);
  }
  int Span() const { return span_; }
  // The index of distance d.
  double Index(double d) const { return (d + reach_) * kSteps + 0.5; }

  double KeyOf() const { return halfWidth_; }
  static const RingCoverage& For(double halfWidth) { return KeptTable<RingCoverage>(halfWidth); }

 private:
  double halfWidth_;
  double reach_;
  int span_;
  std::vector<uint8_t> table_;
  std::vector<Whole> whole_;
};

// Shorter runs of whole pixels are blended with the pixels around them,
// four at a time.
constexpr int kMinWholeRun = 6;

// The pixels k = 0..n - 1 whose coverages, at index + k·step, are whole:
// one run [*first, *end), since the coverage rises to its plateau and
// falls again; settled by isWhole(k), the lookup each pixel gets.
template <class IsWhole>
void WholeRun(const RingCoverage::Whole& whole, double index, double step, int n,
              const IsWhole& isWhole, int* first, int* end) {
  *first = *end = 0;
  if (whole.first > whole.last || step == 0) return;
  double k1 = (whole.first - index) / step;
  double k2 = (whole.last + 1 - index) / step;
  if (k1 > k2) std::swap(k1, k2);
  if (!(k2 > -1) || !(k1 < n + 1)) return;
  int a = std::max(0, static_cast<int>(std::floor(k1)));
  int b = std::min(n, static_cast<int>(std::ceil(k2)) + 1);
  while (a < b && !isWhole(a)) ++a;
  while (b > a && !isWhole(b - 1)) --b;
  *first = a;
  *end = b;
}

// Fixed point: kFixedBits bits of fraction in 64-bit integers.
constexpr int kFixedBits = 32;
constexpr double kFixedOne = 4294967296.0;
inline int64_t ToFixed(double v) {
  return static_cast<int64_t>(v * kFixedOne);
}

// The source at each index of one tangent's coverages, for a colour, a
// half width and a tangent drawn again and again (the lines of a sketch
// share a few): one lookup a pixel in place of two; a thread keeps the
// last few.
class IndexedSources {
 public:
  struct Key {
    uint32_t src;
    double halfWidth;
    int tangent;
    bool operator==(const Key&) const = default;
  };
  explicit IndexedSources(Key key) : key_(key) {
    const RingCoverage& ring = RingCoverage::For(key.halfWidth);
    const RingCoverage::Coverages band = ring.RowAt(key.tangent);
    const CoveredSources& covered = CoveredSources::For(key.src);
    last_ = ring.Span() - 1;
    table_.resize(static_cast<size_t>(last_ + 1));
    for (int i = 0; i <= last_; ++i) table_[static_cast<size_t>(i)] = covered.At(band.At(i));
  }
  const Key& KeyOf() const { return key_; }
  uint32_t At(double index) const {
    return table_[static_cast<size_t>(std::clamp(static_cast<int>(index), 0, last_))];
  }
  // index: in fixed point, kFixedBits of fraction; below 0 wraps past the
  // last entry, as far out as beyond it.
  uint32_t AtFixed(int64_t index) const {
    return table_[static_cast<size_t>(
        std::min(static_cast<uint64_t>(index >> kFixedBits), static_cast<uint64_t>(last_)))];
  }

  // A sketch's lines and their selection marks come in several colours,
  // widths and angles, drawn by turns.
  static const IndexedSources& For(Key key) { return KeptTable<IndexedSources, Key, 16>(key); }

 private:
  Key key_;
  int last_ = 0;
  std::vector<uint32_t> table_;
};

#if defined(__SSE2__)
// Four pixels blended with their own sources, each with its own factor
// 255 - alpha, rounded as ByteMul rounds. A source of 0 leaves its pixel
// as it was.
inline void BlendFour(uint32_t* d, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3) {
  const __m128i source = _mm_set_epi32(static_cast<int32_t>(s3), static_cast<int32_t>(s2),
                                       static_cast<int32_t>(s1), static_cast<int32_t>(s0));
  if ((s0 & s1 & s2 & s3) >> 24 == 255) {
    // Four opaque pixels (the middle of a row of an opaque stroke).
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), source);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(0x80);
  const auto scale = [&](__m128i x, __m128i factor) {
    const __m128i t = _mm_mullo_epi16(x, factor);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
  };
  const __m128i keep = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(source, 24));
  const __m128i keep16 = _mm_packs_epi32(keep, keep);        // k0 k1 k2 k3 k0 k1 k2 k3
  const __m128i pairs = _mm_unpacklo_epi16(keep16, keep16);  // k0 k0 k1 k1 k2 k2 k3 k3
  const __m128i low = _mm_unpacklo_epi32(pairs, pairs);      // k0 ×4, k1 ×4
  const __m128i high = _mm_unpackhi_epi32(pairs, pairs);     // k2 ×4, k3 ×4
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i scaled = _mm_packus_epi16(scale(_mm_unpacklo_epi8(x, zero), low),
                                          scale(_mm_unpackhi_epi8(x, zero), high));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_add_epi32(scaled, source));
}
#endif

// n pixels, each blended with its own source: sourceAt(index),
// sourceAt(index + step), ... The before pixels ahead of d and the after
// pixels past its n may be rewritten as they are (the rest of the row
// within the clip), so that a row's last few pixels are blended four at
// a time too.
template <class SourceAt, class Index>
void BlendCovered(uint32_t* d, int n, const SourceAt& sourceAt, Index index, Index step,
                  int before = 0, int after = 0) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const uint32_t s0 = sourceAt(index);
    const uint32_t s1 = sourceAt(index + step);
    const uint32_t s2 = sourceAt(index + 2 * step);
    const uint32_t s3 = sourceAt(index + 3 * step);
    index += 4 * step;
    BlendFour(d + i, s0, s1, s2, s3);
  }
  const int rest = n - i;
  if (rest > 0 && (after >= 4 - rest || before + n >= 4)) {
    // The last pixels in four, with sources of 0 for the pixels beyond
    // them (or, short of room there, ahead of them).
    uint32_t s[4] = {0, 0, 0, 0};
    const int at = after >= 4 - rest ? i : n - 4;
    for (int k = i - at; i < n; ++i, ++k, index += step) s[k] = sourceAt(index);
    BlendFour(d + at, s[0], s[1], s[2], s[3]);
    return;
  }
#endif
  for (; i < n; ++i, index += step) {
    const uint32_t s = sourceAt(index);
    d[i] = s + ByteMul(d[i], 255 - (s >> 24));
  }
}

// Columns first..stop - 1 of a row, pixel k's coverage the entry
// (at + k·perColumn) >> kFixedBits of band, blended in runs of equal
// coverage: a nearly level line's row keeps each entry for several
// pixels, so the columns where it changes are worked out, not sought.
void BlendLevelRow(uint32_t* pixels, int first, int stop, int64_t at, int64_t perColumn,
                   const RingCoverage::Coverages& band, const CoveredSources& covered) {
  // The columns from col on that keep the entry at col.
  const auto entryRun = [perColumn](int64_t atCol, int left) -> int {
    if (perColumn == 0) return left;
    const int64_t entry = atCol >> kFixedBits;
    // Columns while the entry stays: up to the next entry's start or,
    // falling, while at least this one's.
    const int64_t columns =
        perColumn > 0 ? ((entry + 1) * (int64_t{1} << kFixedBits) - atCol - 1) / perColumn + 1
                      : (atCol - entry * (int64_t{1} << kFixedBits)) / -perColumn + 1;
    return static_cast<int>(std::min<int64_t>(columns, left));
  };
  int col = first;
  while (col < stop) {
    const uint32_t c = band.AtEntry(at >> kFixedBits);
    int run = col + entryRun(at, stop - col);
    at += (run - col) * perColumn;
    while (run < stop && band.AtEntry(at >> kFixedBits) == c) {
      const int more = entryRun(at, stop - run);
      run += more;
      at += more * perColumn;
    }
    if (c != 0) BlendRun(pixels + col, run - col, covered.At(c));
    col = run;
  }
}

}  // namespace

void StrokeCircle(const PixelTarget& target, QPointF centre, double radius, double halfWidth,
                  uint32_t src) {
  const auto within = [](double v) { return std::fabs(v) < kRingLimit; };
  if (!(radius > 0) || !(halfWidth > 0) || !within(radius) || !within(halfWidth) ||
      !within(centre.x()) || !within(centre.y()) || target.bits == nullptr ||
      target.clip.isEmpty()) {
    return;
  }
  constexpr double kReach = 0.7072;  // half a pixel's diagonal
  const double outer = radius + halfWidth + kReach;
  const double inner = radius - halfWidth - kReach;
  const double cx = centre.x();
  const double cy = centre.y();
  const int firstRow =
      static_cast<int>(std::max<double>(target.clip.top(), std::floor(cy - outer - 0.5)));
  const int endRow =
      static_cast<int>(std::min<double>(target.clip.bottom() + 1.0, std::ceil(cy + outer + 0.5)));
  const int clipLeft = target.clip.left();
  const int clipEnd = target.clip.right() + 1;
  const RingCoverage& coverage = RingCoverage::For(halfWidth);
  const CoveredSources& covered = CoveredSources::For(src);
  // Pixels whose centres lie this near the circle are covered whole
  // (squared distances from the centre).
  const double core = halfWidth - kReach;
  const double coreInner = core > 0 && radius > core ? (radius - core) * (radius - core) : 1;
  const double coreOuter = core > 0 ? (radius + core) * (radius + core) : 0;
  // Pixels whose centres lie beyond these squared distances are farther
  // from the circle than the coverage reaches (with room for the square
  // root's rounding): they get no source, and four such in a row need
  // neither root nor division.
  constexpr double kRootSlack = 1e-6;
  const double nearEdge = radius - coverage.Reach() - kRootSlack;
  const double farEdge = radius + coverage.Reach() + kRootSlack;
  const double clearInside = nearEdge > 0 ? nearEdge * nearEdge : -1;
  const double clearOutside = farEdge * farEdge;
  for (int row = firstRow; row < endRow; ++row) {
    const double ry = row + 0.5 - cy;
    const double outerSq = outer * outer - ry * ry;
    if (outerSq <= 0) continue;
    const double outerHalf = std::sqrt(outerSq);
    const double innerSq = inner > 0 ? inner * inner - ry * ry : -1;
    const double innerHalf = innerSq > 0 ? std::sqrt(innerSq) : -1;
    uint32_t* pixels = TargetRow(target, row);
    const double ay = std::fabs(ry);
    // The source for the pixel rx right of the centre, of squared
    // distance from it, d from the circle, tangent of its direction.
    const auto sourceAt = [&](double squared, double d, double tangent) -> uint32_t {
      if (squared >= coreInner && squared <= coreOuter) return src;
      if (std::fabs(d) >= coverage.Reach()) return 0;
      return covered.At(coverage.At(d, tangent));
    };
    auto span = [&](double from, double to) {
      const int first = static_cast<int>(std::max<double>(clipLeft, std::floor(from - 0.5)));
      const int end = static_cast<int>(std::min<double>(clipEnd, std::ceil(to + 0.5)));
      int col = first;
#if defined(__SSE2__)
      // Four pixels at a time (the same roundings as one by one), blended
      // together; pixels past the span get no source and stay as they are.
      const __m128d centreX = _mm_set1_pd(cx);
      const __m128d rySquared = _mm_set1_pd(ry * ry);
      const __m128d half = _mm_set1_pd(0.5);
      const __m128d radiusSquared = _mm_set1_pd(radius * radius);
      const __m128 radiusF = _mm_set1_ps(static_cast<float>(radius));
      const __m128 heightF = _mm_set1_ps(static_cast<float>(ay));
      const __m128 signBitF = _mm_set1_ps(-0.0F);
      const __m128 zeroF = _mm_setzero_ps();
      const __m128d wholeFrom = _mm_set1_pd(coreInner);
      const __m128d wholeTo = _mm_set1_pd(coreOuter);
      const __m128d clearFrom = _mm_set1_pd(clearInside);
      const __m128d clearTo = _mm_set1_pd(clearOutside);
      for (; col < end && col + 4 <= clipEnd; col += 4) {
        alignas(16) double squared[4];
        alignas(16) float d[4];
        alignas(16) float tangent[4];
        const int inSpan = std::min(4, end - col);
        // Whole or clear pixels are told by their squared distances alone:
        // a group of them skips the roots and divisions, the ring's costly
        // part (its whole middle, and the inside of its top and bottom rows).
        const __m128d rx01 = _mm_sub_pd(_mm_add_pd(_mm_set_pd(col + 1, col), half), centreX);
        const __m128d rx23 = _mm_sub_pd(_mm_add_pd(_mm_set_pd(col + 3, col + 2), half), centreX);
        const __m128d sq01 = _mm_add_pd(_mm_mul_pd(rx01, rx01), rySquared);
        const __m128d sq23 = _mm_add_pd(_mm_mul_pd(rx23, rx23), rySquared);
        _mm_store_pd(squared, sq01);
        _mm_store_pd(squared + 2, sq23);
        const auto lanes = [](__m128d low, __m128d high) {
          return _mm_movemask_pd(low) | (_mm_movemask_pd(high) << 2);
        };
        const auto wholeLanes = [&](__m128d sq) {
          return _mm_and_pd(_mm_cmpge_pd(sq, wholeFrom), _mm_cmple_pd(sq, wholeTo));
        };
        const auto clearLanes = [&](__m128d sq) {
          return _mm_or_pd(_mm_cmplt_pd(sq, clearFrom), _mm_cmpgt_pd(sq, clearTo));
        };
        const int used = (1 << inSpan) - 1;
        if ((lanes(clearLanes(sq01), clearLanes(sq23)) & used) == used) continue;
        if ((lanes(wholeLanes(sq01), wholeLanes(sq23)) & used) == used) {
          uint32_t sources[4] = {0, 0, 0, 0};
          for (int k = 0; k < inSpan; ++k) sources[k] = src;
          BlendFour(pixels + col, sources[0], sources[1], sources[2], sources[3]);
          continue;
        }
        // The distances and tangents of the four at once, in single
        // precision, rounded as the loop below rounds them one by one.
        const __m128 root = _mm_sqrt_ps(_mm_movelh_ps(_mm_cvtpd_ps(sq01), _mm_cvtpd_ps(sq23)));
        const __m128 beyond = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(sq01, radiusSquared)),
                                            _mm_cvtpd_ps(_mm_sub_pd(sq23, radiusSquared)));
        _mm_store_ps(d, _mm_div_ps(beyond, _mm_add_ps(root, radiusF)));
        const __m128 ax =
            _mm_andnot_ps(signBitF, _mm_movelh_ps(_mm_cvtpd_ps(rx01), _mm_cvtpd_ps(rx23)));
        const __m128 larger = _mm_max_ps(ax, heightF);
        _mm_store_ps(tangent, _mm_and_ps(_mm_div_ps(_mm_min_ps(ax, heightF), larger),
                                         _mm_cmpgt_ps(larger, zeroF)));
        uint32_t sources[4] = {0, 0, 0, 0};
        for (int k = 0; k < inSpan; ++k) sources[k] = sourceAt(squared[k], d[k], tangent[k]);
        BlendFour(pixels + col, sources[0], sources[1], sources[2], sources[3]);
      }
#endif
      for (; col < end; ++col) {
        const double rx = col + 0.5 - cx;
        const double squared = rx * rx + ry * ry;
        const float root = std::sqrt(static_cast<float>(squared));
        const float d =
            static_cast<float>(squared - radius * radius) / (root + static_cast<float>(radius));
        const float ax = std::fabs(static_cast<float>(rx));
        const float ayF = static_cast<float>(ay);
        const float larger = std::max(ax, ayF);
        const float tangent = larger > 0 ? std::min(ax, ayF) / larger : 0.0F;
        const uint32_t s = sourceAt(squared, d, tangent);
        pixels[col] = s + ByteMul(pixels[col], 255 - (s >> 24));
      }
    };
    if (innerHalf < 0) {
      span(cx - outerHalf, cx + outerHalf);
    } else {
      span(cx - outerHalf, cx - innerHalf);
      span(cx + innerHalf, cx + outerHalf);
    }
  }
}

bool StrokeLine(const PixelTarget& target, QPointF a, QPointF b, double halfWidth, bool squareEnds,
                uint32_t src) {
  const auto within = [](double v) { return std::fabs(v) < kRingLimit; };
  if (!(halfWidth > 0) || !within(halfWidth) || !within(a.x()) || !within(a.y()) ||
      !within(b.x()) || !within(b.y())) {
    return false;
  }
  const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
  if (!(length > 1e-9)) return false;
  if (target.bits == nullptr || target.clip.isEmpty()) return true;
  // u along the stroke, n across it; t and d a pixel centre's distances
  // from a along them.
  const double ux = (b.x() - a.x()) / length;
  const double uy = (b.y() - a.y()) / length;
  const double nx = -uy;
  const double ny = ux;
  const double start = squareEnds ? -halfWidth : 0.0;
  const double end = length + (squareEnds ? halfWidth : 0.0);
  const EdgeArea across(nx, ny);
  const EdgeArea along(ux, uy);
  // The coverage across, as a ring's of the same width whose radius runs
  // along the normal.
  const RingCoverage& ring = RingCoverage::For(halfWidth);
  const double bigger = std::max(std::fabs(nx), std::fabs(ny));
  const RingCoverage::Coverages band = ring.Row(std::min(std::fabs(nx), std::fabs(ny)) / bigger);
  // Pixels whose centres lie farther out are not touched; between the
  // ends' cores only the distance across counts.
  const double reachAcross = halfWidth + across.Reach();
  const double reachStart = start - along.Reach();
  const double reachEnd = end + along.Reach();
  const double coreStart = start + along.Reach();
  const double coreEnd = end - along.Reach();

  // The rows the stroke's corners span, widened by the reach.
  double top = kRingLimit * 4;
  double bottom = -kRingLimit * 4;
  for (double t : {reachStart, reachEnd}) {
    for (double d : {-reachAcross, reachAcross}) {
      const double y = a.y() + t * uy + d * ny;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const int firstRow = static_cast<int>(std::max<double>(target.clip.top(), std::floor(top - 0.5)));
  const int endRow =
      static_cast<int>(std::min<double>(target.clip.bottom() + 1.0, std::ceil(bottom + 0.5)));
  const int clipLeft = target.clip.left();
  const int clipEnd = target.clip.right() + 1;
  // The columns of a row whose centres give lo < k·x + c < hi (inverse:
  // 1 / k, computed once, since a steep line has few pixels a row).
  const auto narrow = [](double k, double inverse, double c, double lo, double hi, double* from,
                         double* to) {
    if (std::fabs(k) < 1e-12) {
      if (c <= lo || c >= hi) *to = *from;
      return;
    }
    double x1 = (lo - c) * inverse;
    double x2 = (hi - c) * inverse;
    if (x1 > x2) std::swap(x1, x2);
    *from = std::max(*from, x1);
    *to = std::min(*to, x2);
  };
  const double inverseUx = std::fabs(ux) < 1e-12 ? 0.0 : 1 / ux;
  const double inverseNx = std::fabs(nx) < 1e-12 ? 0.0 : 1 / nx;
  const double indexStep = nx * RingCoverage::kSteps;
  const int64_t indexPerColumn = ToFixed(indexStep);
  const CoveredSources& covered = CoveredSources::For(src);
  const IndexedSources& sources = IndexedSources::For(
      {src, halfWidth,
       RingCoverage::TangentIndex(std::min(std::fabs(nx), std::fabs(ny)) / bigger)});
  const auto sourceAt = [&sources](double index) { return sources.At(index); };
  // Whether a row's middle, covered whole, is wide enough to be worth
  // finding and filling as a run (shallow lines and wide pens).
  const RingCoverage::Whole& whole = band.WholeIndices();
  const bool wholeRuns = whole.first <= whole.last &&
                         (whole.last - whole.first) >= kMinWholeRun * std::fabs(indexStep);
  // The n pixels from column first of a row between the ends, index the
  // first one's place in the coverage table.
  const auto blendAcross = [&](uint32_t* pixels, int first, int n, double index) {
    int runFirst = 0;
    int runEnd = 0;
    if (wholeRuns) {
      WholeRun(
          whole, index, indexStep, n, [&](int k) { return band.At(index + k * indexStep) == 255; },
          &runFirst, &runEnd);
    }
    if (runEnd - runFirst < kMinWholeRun) {
      BlendCovered(pixels + first, n, sourceAt, index, indexStep, first - clipLeft,
                   clipEnd - first - n);
      return;
    }
    BlendCovered(pixels + first, runFirst, sourceAt, index, indexStep);
    BlendRun(pixels + first + runFirst, runEnd - runFirst, src);
    BlendCovered(pixels + first + runEnd, n - runEnd, sourceAt, index + runEnd * indexStep,
                 indexStep);
  };
  const auto anyRow = [&](int row) {
    const double dy = row + 0.5 - a.y();
    // At the pixel centre x + 0.5 of column x: t = ux·(x + 0.5 − ax) + uy·dy.
    const double tAtZero = (0.5 - a.x()) * ux + dy * uy;
    const double dAtZero = (0.5 - a.x()) * nx + dy * ny;
    double from = clipLeft - 1.0;
    double to = static_cast<double>(clipEnd);
    narrow(ux, inverseUx, tAtZero, reachStart, reachEnd, &from, &to);
    narrow(nx, inverseNx, dAtZero, -reachAcross, reachAcross, &from, &to);
    if (!(to > from)) return;
    const int first = std::max(clipLeft, FloorToInt(from) + 1);
    const int stop = std::min(clipEnd, CeilToInt(to));
    if (first >= stop) return;
    uint32_t* pixels = TargetRow(target, row);
    double t = tAtZero + first * ux;
    const double tLast = tAtZero + (stop - 1) * ux;
    double index = ring.Index(dAtZero + first * nx);
    if (std::min(t, tLast) >= coreStart && std::max(t, tLast) <= coreEnd) {
      // Between the ends: the coverage across alone, which changes only
      // every few pixels (never, along a row), so runs of equal coverage
      // are blended together.
      if (std::fabs(indexStep) >= 1) {
        // Steep enough that the coverage changes at about every pixel,
        // but for the middle of the row, covered whole: filled as a run.
        blendAcross(pixels, first, stop - first, index);
        return;
      }
      BlendLevelRow(pixels, first, stop, ToFixed(ring.Index(dAtZero)) + first * indexPerColumn,
                    indexPerColumn, band, covered);
      return;
    }
    for (int col = first; col < stop; ++col, t += ux, index += indexStep) {
      const uint32_t wide = band.At(index);
      if (wide == 0 || t <= reachStart || t >= reachEnd) continue;
      if (t >= coreStart && t <= coreEnd) {
        Blend(pixels + col, src, wide);
        continue;
      }
      const double inside = std::clamp(along(end - t) - along(start - t), 0.0, 1.0);
      Blend(pixels + col, src, static_cast<uint32_t>(wide * inside + 0.5));
    }
  };

  // The rows whose pixels within reach across all lie between the ends'
  // cores (of a long line, nearly all): only the distance across counts
  // there, so a row's columns come from it alone. A row's pixel centres
  // lie on its centre line, where t moves by the spread either way of the
  // line's middle; a row more is left to anyRow at each side against
  // rounding.
  int middleFirst = endRow;
  int middleEnd = endRow;
  if (std::fabs(indexStep) >= 1) {
    const double spread = reachAcross * std::fabs(ny / uy);
    const double tFrom = coreStart + spread;
    const double tTo = coreEnd - spread;
    if (tFrom < tTo) {
      const double y1 = a.y() + tFrom * uy;
      const double y2 = a.y() + tTo * uy;
      const auto rowOf = [&](double y) {
        return static_cast<int>(std::clamp(y, firstRow - 2.0, endRow + 2.0));
      };
      middleFirst = std::clamp(rowOf(std::ceil(std::min(y1, y2) - 0.5)) + 1, firstRow, endRow);
      middleEnd = std::clamp(rowOf(std::floor(std::max(y1, y2) - 0.5)), middleFirst, endRow);
    }
  }
  for (int row = firstRow; row < middleFirst; ++row) anyRow(row);
  // A middle row's columns and coverage indices in fixed point, each
  // worked out from the row and column alone (not carried from row to
  // row): a row's pixels lie across from lowAcross to the other side.
  const double lowAcross = nx > 0 ? -reachAcross : reachAcross;
  const double dAtOrigin = (0.5 - a.x()) * nx + (0.5 - a.y()) * ny;  // column 0, row 0
  const int64_t fromAtOrigin = ToFixed((lowAcross - dAtOrigin) * inverseNx);
  const int64_t fromPerRow = ToFixed(-ny * inverseNx);
  const int64_t columns = ToFixed(2 * reachAcross * std::fabs(inverseNx));
  const int64_t indexAtOrigin = ToFixed(ring.Index(dAtOrigin));
  const int64_t indexPerRow = ToFixed(ny * RingCoverage::kSteps);
  const auto sourceAtFixed = [&sources](int64_t index) { return sources.AtFixed(index); };
  const auto wholeAtFixed = [&whole](int64_t index) {
    const int64_t entry = index >> kFixedBits;
    return entry >= whole.first && entry <= whole.last;
  };
  for (int row = middleFirst; row < middleEnd; ++row) {
    const int64_t from = fromAtOrigin + row * fromPerRow;
    const int64_t to = from + columns;
    // Columns strictly between from and to.
    const int first = std::max(clipLeft, static_cast<int>(from >> kFixedBits) + 1);
    const int stop = std::min(clipEnd, static_cast<int>(-((-to) >> kFixedBits)));
    if (first >= stop) continue;
    uint32_t* pixels = TargetRow(target, row) + first;
    const int n = stop - first;
    const int64_t index = indexAtOrigin + row * indexPerRow + first * indexPerColumn;
    int runFirst = 0;
    int runEnd = 0;
    if (wholeRuns) {
      WholeRun(
          whole, static_cast<double>(index) / kFixedOne, indexStep, n,
          [&](int k) { return wholeAtFixed(index + k * indexPerColumn); }, &runFirst, &runEnd);
    }
    if (runEnd - runFirst < kMinWholeRun) {
      BlendCovered(pixels, n, sourceAtFixed, index, indexPerColumn, first - clipLeft,
                   clipEnd - stop);
      continue;
    }
    BlendCovered(pixels, runFirst, sourceAtFixed, index, indexPerColumn);
    BlendRun(pixels + runFirst, runEnd - runFirst, src);
    BlendCovered(pixels + runEnd, n - runEnd, sourceAtFixed, index + runEnd * indexPerColumn,
                 indexPerColumn);
  }
  for (int row = middleEnd; row < endRow; ++row) anyRow(row);
  return true;
}

}  // namespace vel
