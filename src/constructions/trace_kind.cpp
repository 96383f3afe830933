/*
 * Holds the table of trace kinds and the zeroed sample buffers its rows share. A row starts with
 * the buffer operations, a weight and a genus; its other operations are filled in through
 * MutableTraceKind. ResetTraceKinds overwrites the rows in place, so row pointers stay valid but
 * operations added since are gone.
 */
#include "constructions/trace_kind.h"

#include <array>
#include <cstddef>

#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

// Sample weights and reduced-weight genera of the nine rows.
constexpr std::array<int16_t, kTraceKindCount> kWeights = {16, 8, 8, 4, 8, 1, 1, 4, 1};
constexpr std::array<int32_t, kTraceKindCount> kReducedGenera = {59, 59, 16, 59, 25,
                                                                 59, 59, 59, 17};
// Buffers stay well inside what one allocation may ask for.
constexpr int64_t kMaxBufferBytes = int64_t{1} << 30;

std::array<TraceKind, kTraceKindCount> DefaultRows() {
  std::array<TraceKind, kTraceKindCount> rows{};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].allocate = &AllocateTraceSamples;
    rows[i].freeBuffer = &FreeTraceSamples;
    rows[i].weight = kWeights[i];
    rows[i].reducedWeightGenus = kReducedGenera[i];
  }
  return rows;
}

std::array<TraceKind, kTraceKindCount>& Rows() {
  // Built on the first call, so a row can be filled even during static initialisation of another
  // source.
  static std::array<TraceKind, kTraceKindCount> rows = DefaultRows();
  return rows;
}

}  // namespace

const TraceKind* GetTraceKind(int32_t shapeKind) {
  return MutableTraceKind(shapeKind);
}

TraceKind* MutableTraceKind(int32_t shapeKind) {
  if (shapeKind < 0 || shapeKind >= kTraceKindCount) return nullptr;
  return &Rows()[static_cast<size_t>(shapeKind)];
}

void ResetTraceKinds() {
  Rows() = DefaultRows();
}

uint8_t* AllocateTraceSamples(int32_t stride, int32_t count) {
  if (stride <= 0 || count <= 0) return nullptr;
  // Multiplied in 64 bits: 65536 by 65536 would not fit 32 bits, but here gives 4294967296 and
  // fails the limit.
  const int64_t bytes = int64_t{stride} * count;
  if (bytes > kMaxBufferBytes) return nullptr;
  return static_cast<uint8_t*>(AllocWithReserve(static_cast<size_t>(bytes), kAllocZero));
}

void FreeTraceSamples(uint8_t* buffer, int32_t, int32_t) {
  FreeMemory(buffer);
}

}  // namespace vel
