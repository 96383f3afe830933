#pragma once
// Record-level helpers shared by the node types of the library.
#include "text/text_node.h"

namespace vel {

// Runs the type's Destroy and releases the record (children untouched).
void DestroyTextRecord(TextNode* node);
// Frees a tree that is not linked anywhere, without marking anything.
void FreeDetachedSubtree(TextNode* root);

}  // namespace vel
