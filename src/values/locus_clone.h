#pragma once
// Private copies of a locus' construction chain, for evaluation on worker
// threads (transformed pictures): every object from the driver to the
// traced object gets a shadow copy whose parents inside the chain are the
// other copies, so that a worker can move its copy of the driver without
// touching the sketch's objects.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

struct LocusChainClone {
  // Whether every object of the chain can be copied: a class with a shadow
  // copy slot and a row flagged for copying (0x400000).
  static bool CanCloneChain(const Sketch& sketch, GObj* locus);
  // A parents block like the locus' own (as many entries) in which the
  // chain from the driver on, and the head, are the copies; null when a
  // copy cannot be made (the copies made so far are destroyed again). The
  // copies live in the locus' sketch, which must be the current one.
  static GObj** CloneChain(Sketch& sketch, GObj* locus);
  // Destroys the copies (with their parents blocks) and frees the block.
  static void FreeClonedChain(Sketch& sketch, GObj** block, GObj* locus);
};

}  // namespace vel
