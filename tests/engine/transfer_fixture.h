/*
 * Builds the two ends of a transfer, joins them into a context, and prepares the objects and byte
 * buffers that the transfer reads or writes. Buffer contents go through the word and double
 * helpers, which fix the byte order as little-endian. The fixture creates a sketch before each
 * test and destroys it afterwards. Its object helpers come in pairs: a static one that takes any
 * sketch, for tests that use a second one, and a member that forwards to it with the fixture's
 * own.
 */
#pragma once
// A sketch and helpers for building transfer contexts in tests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/object_storage.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel::testing_transfer {

inline TransferEndpoint ObjectEnd(const GObj* obj) {
  TransferEndpoint e;
  e.kind = kEndpointObject;
  // The endpoint names the object by its own reference in the sketch, not by its address.
  e.object = obj->self;
  return e;
}

// The buffer must outlive the endpoint; the size is the vector's size.
inline TransferEndpoint BufferEnd(int32_t kind, std::vector<uint8_t>& bytes, uint32_t flag = 0) {
  TransferEndpoint e;
  e.kind = kind;
  e.size = static_cast<int32_t>(bytes.size());
  // The pointer goes straight into the vector's storage, so growing the vector afterwards can
  // leave it dangling.
  e.position = bytes.data();
  e.formatFlag = flag;
  return e;
}

inline TransferContext ContextIn(Sketch& sketch, int32_t op, TransferEndpoint source,
                                 TransferEndpoint destination) {
  TransferContext c(sketch);
  c.op = op;
  c.source = source;
  c.destination = destination;
  return c;
}

// Puts the word together from single bytes, lowest first, so neither the host's byte order nor the
// alignment of the offset matters: 78 56 34 12 in hex reads as 0x12345678. The four bytes must lie
// inside the vector, since the index is not checked.
inline uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutDouble(std::vector<uint8_t>& b, size_t at, double v) {
  uint64_t bits = 0;
  // Copying the bits is the well-defined way to see a double as an integer; the shifts then set
  // the byte order.
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i)
    b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
}

// The inverse of PutDouble: the same eight offsets, lowest byte first.
inline double GetDouble(const std::vector<uint8_t>& b, size_t at) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits |= static_cast<uint64_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
  double v = 0.0;
  std::memcpy(&v, &bits, 8);
  return v;
}

class SketchFixture : public ::testing::Test {
 protected:
  void SetUp() override { sketch = CreateSketch(nullptr, ProgramModules()); }
  void TearDown() override { DestroySketch(sketch); }

  // A context in the fixture's sketch.
  TransferContext Context(int32_t op, TransferEndpoint source, TransferEndpoint destination) {
    return ContextIn(*sketch, op, source, destination);
  }

  GObj* Make(int32_t classIndex, ConstraintRow row = ConstraintRow::Free, int32_t genus = 0,
             GObj* parent0 = nullptr) {
    return Make(*sketch, classIndex, row, genus, parent0);
  }
  // The same in a sketch that need not be the fixture's.
  static GObj* Make(Sketch& in, int32_t classIndex, ConstraintRow row, int32_t genus,
                    GObj* parent0) {
    GObj* obj = AllocObjectStorage(in, classIndex);
    obj->row = ToIndex(row);
    obj->genus = genus;
    if (parent0 != nullptr) {
      // Only the child's parent list is filled in here; this helper adds nothing to the parent's
      // dependents.
      in.heap.AppendPointer(&obj->parents, static_cast<uint32_t>(parent0->self));
    }
    return obj;
  }

  // Gives the object a parameter block holding these doubles.
  void SetDoubles(GObj* obj, const std::vector<double>& values) {
    SetDoubles(*sketch, obj, values);
  }
  static void SetDoubles(Sketch& in, GObj* obj, const std::vector<double>& values) {
    // The block is counted in 32-bit words, two to a double: three values take 6 words and 24
    // bytes.
    const uint32_t words = static_cast<uint32_t>(values.size() * 2);
    // The old block is given up first, so a test may set an object's parameters repeatedly.
    in.heap.Free(&obj->params);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(in.heap.AllocCounted(words, &obj->params, words), 1);
    uint32_t* items = in.heap.GetBlockData(obj->params, nullptr);
    std::memcpy(items, values.data(), values.size() * 8);
  }
  void SetWords(GObj* obj, const std::vector<uint32_t>& values) { SetWords(*sketch, obj, values); }
  static void SetWords(Sketch& in, GObj* obj, const std::vector<uint32_t>& values) {
    const uint32_t n = static_cast<uint32_t>(values.size());
    in.heap.Free(&obj->params);
    ASSERT_EQ(in.heap.AllocCounted(n, &obj->params, n), 1);
    std::memcpy(in.heap.GetBlockData(obj->params, nullptr), values.data(), n * 4);
  }
  std::vector<double> Doubles(const GObj* obj) { return Doubles(*sketch, obj); }
  static std::vector<double> Doubles(Sketch& in, const GObj* obj) {
    uint32_t count = 0;
    const uint32_t* items = in.heap.GetBlockData(obj->params, &count);
    // Two words make one double, so an odd last word is dropped: 5 words give 2 doubles.
    std::vector<double> out(count / 2);
    if (items != nullptr) std::memcpy(out.data(), items, out.size() * 8);
    return out;
  }
  std::vector<uint32_t> Words(const GObj* obj) { return Words(*sketch, obj); }
  static std::vector<uint32_t> Words(Sketch& in, const GObj* obj) {
    uint32_t count = 0;
    const uint32_t* items = in.heap.GetBlockData(obj->params, &count);
    // An object without a block yields an empty list instead of a read through null.
    return items != nullptr ? std::vector<uint32_t>(items, items + count) : std::vector<uint32_t>{};
  }

  // Valid only between SetUp and TearDown.
  Sketch* sketch = nullptr;
};

}  // namespace vel::testing_transfer
