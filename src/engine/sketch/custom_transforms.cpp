/*
 * Keeps a sketch's list of named transformations, each defined by a pre-image point and an image
 * point. A node is made detached by NewCustomTransform, then AppendCustomTransform makes it listen
 * to both points and links it at the tail, so its index is its place in order of appending. From
 * then on the points' events drive it: destroying either one frees the node, while unlinking or
 * relinking only marks the menu's refresh class. Default names are numbered until one is found
 * that the list does not hold.
 */
#include "engine/sketch/custom_transforms.h"

#include <new>
#include <utility>

#include "engine/base/refresh_class.h"
#include "engine/services/command_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kNameTemplateEntry = 64;  // StringList::ShortText: "^B ^A"

void MarkTransformsChanged() {
  CommandSvc().MarkCommandClassDirty(RefreshClass::CustomTransforms);
}

// Either point destroyed takes the transformation with it. A point taken out
// of the sketch or put back (a deletion and its undo) only refreshes the
// menu, which lists the transformations whose points are both there.
void OnTransformPointEvent(void* sender, void* object, int32_t event) {
  if (sender == nullptr) return;
  if (event == kObjectEventUnlinked || event == kObjectEventLinked) {
    MarkTransformsChanged();
    return;
  }
  if (event != kObjectEventDestroyed) return;
  // Listeners are registered with the node as their object, which makes this cast valid.
  auto* node = static_cast<CustomTransform*>(object);
  FreeCustomTransform(*node->sketch, node, true);
}

// Nulls the caller's pointer, so a second call does nothing. A null listener is accepted because a
// failed append can leave one of the two unset.
void RemoveListener(GObj* point, ListenerNode** node) {
  if (*node == nullptr) return;
  ListenerList::Remove(*node);
  *node = nullptr;
  // Freed now unless a walk of the list is running; that walk frees it.
  if (point != nullptr) ListenerList::Purge(&point->listeners);
}

// Replaces the first occurrence only; text without the key comes back unchanged.
std::u16string Replace(std::u16string text, std::u16string_view key, const std::u16string& value) {
  const size_t at = text.find(key);
  if (at != std::u16string::npos) text.replace(at, key.size(), value);
  return text;
}

}  // namespace

int32_t CustomTransformCount(const Sketch& sketch) {
  int32_t count = 0;
  for (const CustomTransform* n = sketch.customTransforms; n != nullptr; n = n->next) ++count;
  return count;
}

// An index past the end gives null: with two nodes, i = 2 steps off the tail and the loop stops
// there.
CustomTransform* CustomTransformAt(const Sketch& sketch, int32_t i) {
  if (i < 0) return nullptr;
  CustomTransform* n = sketch.customTransforms;
  for (; n != nullptr && i > 0; n = n->next) --i;
  return n;
}

std::u16string GetCustomTransformName(const Sketch& sketch, int32_t i) {
  const CustomTransform* node = CustomTransformAt(sketch, i);
  return node != nullptr ? node->name : std::u16string();
}

bool IsTransformNameFree(const Sketch& sketch, const std::u16string& name) {
  for (const CustomTransform* n = sketch.customTransforms; n != nullptr; n = n->next) {
    if (n->name == name) return false;
  }
  return true;
}

namespace {

// Fills in the word and leaves ^A for NumberedName. With the built-in shape, "Rotate" gives
// "Rotate ^A".
std::u16string NameShape(const std::u16string& word) {
  char16_t pattern[256] = {};
  std::u16string shape = u"^B ^A";
  if (CommandSvc().LoadListString(StringList::ShortText, kNameTemplateEntry, pattern, 256) > 0) {
    shape = pattern;
  }
  return Replace(shape, u"^B", word);
}

// Bounded here so that the name tested for being free is exactly the one NewCustomTransform will
// store.
std::u16string NumberedName(const std::u16string& shape, int32_t n) {
  const std::string digits = std::to_string(n);
  return BoundedTransformName(Replace(shape, u"^A", std::u16string(digits.begin(), digits.end())));
}

}  // namespace

// Gives the lowest free number: with "Rotate 1" and "Rotate 3" in the list, the result is "Rotate
// 2".
std::u16string MakeDefaultTransformName(const Sketch& sketch, const std::u16string& word) {
  const std::u16string shape = NameShape(word);
  for (int32_t n = 1;; ++n) {
    std::u16string name = NumberedName(shape, n);
    if (IsTransformNameFree(sketch, name)) return name;
  }
}

// Spares the full list walk per candidate when many names are made in a row. The namer holds a
// pointer to the last node seen, so that node must not be freed between calls.
std::u16string MakeDefaultTransformName(const Sketch& sketch, const std::u16string& word,
                                        DefaultTransformNamer* namer) {
  // Only the transformations appended since the last call are new.
  const CustomTransform* n =
      namer->lastSeen != nullptr ? namer->lastSeen->next : sketch.customTransforms;
  for (; n != nullptr; n = n->next) {
    namer->taken.insert(n->name);
    namer->lastSeen = n;
  }
  // Names are never freed meanwhile: a number found taken stays taken.
  const std::u16string shape = NameShape(word);
  // The number returned is not stepped over: the next call passes it only if a node with that name
  // was appended meanwhile.
  for (;; ++namer->next) {
    std::u16string name = NumberedName(shape, namer->next);
    if (namer->taken.count(name) == 0) return name;
  }
}

// Length counts UTF-16 units, so the result can be one unit shorter than the maximum.
std::u16string BoundedTransformName(std::u16string name) {
  if (name.size() <= kCustomTransformNameMax) return name;
  size_t cut = kCustomTransformNameMax;
  // A high surrogate left alone at the end would be half a character.
  if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
  name.resize(cut);
  return name;
}

// Order matters: a transformation from A to B is not found when asked for B to A.
CustomTransform* FindCustomTransform(const Sketch& sketch, const GObj* preImage,
                                     const GObj* image) {
  for (CustomTransform* n = sketch.customTransforms; n != nullptr; n = n->next) {
    if (n->preImage == preImage && n->image == image) return n;
  }
  return nullptr;
}

// The node is not yet in the list and hears no events; the caller owns it until it is appended.
// Returns null when memory runs out.
CustomTransform* NewCustomTransform(Sketch& sketch, GObj* preImage, GObj* image,
                                    std::u16string name) {
  auto* node = new (std::nothrow) CustomTransform;
  if (node == nullptr) return nullptr;
  try {
    node->name = BoundedTransformName(std::move(name));
  } catch (const std::bad_alloc&) {
    delete node;
    return nullptr;
  }
  node->sketch = &sketch;
  node->preImage = preImage;
  node->image = image;
  return node;
}

// Takes over the node even on failure, when it is freed, so the caller must not touch it after a
// false result. Both points must be non-null.
bool AppendCustomTransform(Sketch& sketch, CustomTransform* node) {
  if (node == nullptr) return false;
  node->sketch = &sketch;
  node->preImageListener =
      ListenerList::Add(&node->preImage->listeners, node, &OnTransformPointEvent);
  node->imageListener = ListenerList::Add(&node->image->listeners, node, &OnTransformPointEvent);
  if (node->preImageListener == nullptr || node->imageListener == nullptr) {
    // Not linked yet, so there is nothing to unlink and no menu change to report.
    FreeCustomTransform(sketch, node, false);
    return false;
  }
  CustomTransform** link = &sketch.customTransforms;
  while (*link != nullptr) link = &(*link)->next;
  node->next = nullptr;
  *link = node;
  MarkTransformsChanged();
  return true;
}

// Pass unlink as false only for a node that is not in the list. Both points must still exist,
// since their listener lists are edited here.
void FreeCustomTransform(Sketch& sketch, CustomTransform* node, bool unlink) {
  if (node == nullptr) return;
  if (unlink) {
    for (CustomTransform** link = &sketch.customTransforms; *link != nullptr;
         link = &(*link)->next) {
      if (*link == node) {
        *link = node->next;
        break;
      }
    }
    MarkTransformsChanged();
  }
  RemoveListener(node->preImage, &node->preImageListener);
  RemoveListener(node->image, &node->imageListener);
  delete node;
}

void FreeAllCustomTransforms(Sketch& sketch) {
  while (CustomTransform* node = sketch.customTransforms) {
    // The head moves on before the node is deleted, so the list never points at freed memory and
    // no search is needed.
    sketch.customTransforms = node->next;
    FreeCustomTransform(sketch, node, false);
  }
}

}  // namespace vel
