#pragma once
// A sketch's custom transformations: named pairs of points, a pre-image and
// an image built from it, in the order the Transform menu lists them. Each
// node listens to both points and goes away with either of them; every
// change of the list, and a point leaving or rejoining the sketch, marks
// command class 16 for a refresh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/runtime/listener_list.h"

namespace vel {

struct GObj;
struct Sketch;

inline constexpr size_t kCustomTransformNameMax = 255;

struct CustomTransform {
  CustomTransform* next = nullptr;
  std::u16string name;  // at most kCustomTransformNameMax characters
  GObj* preImage = nullptr;
  GObj* image = nullptr;
  Sketch* sketch = nullptr;
  ListenerNode* preImageListener = nullptr;
  ListenerNode* imageListener = nullptr;
};

int32_t CustomTransformCount(const Sketch& sketch);
// Node i in list order, or null.
CustomTransform* CustomTransformAt(const Sketch& sketch, int32_t i);
// The name of transformation i; empty past the end.
std::u16string GetCustomTransformName(const Sketch& sketch, int32_t i);
// Names compare exactly.
bool IsTransformNameFree(const Sketch& sketch, const std::u16string& name);
// "<word> n" (the short-text template 64) with the first n from 1 that
// gives a free name.
std::u16string MakeDefaultTransformName(const Sketch& sketch, const std::u16string& word);
// For many names while transformations are only appended (a document's
// read): remembers the names seen and the numbers found taken, so that the
// names of a whole list cost time in proportion to the list.
struct DefaultTransformNamer {
  std::unordered_set<std::u16string> taken;
  const CustomTransform* lastSeen = nullptr;
  int32_t next = 1;
};
std::u16string MakeDefaultTransformName(const Sketch& sketch, const std::u16string& word,
                                        DefaultTransformNamer* namer);
// The name cut to kCustomTransformNameMax characters, never inside a
// surrogate pair.
std::u16string BoundedTransformName(std::u16string name);
// The transformation of this pair, or null.
CustomTransform* FindCustomTransform(const Sketch& sketch, const GObj* preImage, const GObj* image);

// A node not yet in the list (null when memory runs out); free it with
// FreeCustomTransform(..., false) when it is not appended.
CustomTransform* NewCustomTransform(Sketch& sketch, GObj* preImage, GObj* image,
                                    std::u16string name);
// Appends the node at the end and registers a listener on each point;
// false (and the node freed) when a listener cannot be had.
bool AppendCustomTransform(Sketch& sketch, CustomTransform* node);
// Unlinks the node when asked, removes its listeners and frees it.
void FreeCustomTransform(Sketch& sketch, CustomTransform* node, bool unlink);
// Frees the whole list (the sketch is going).
void FreeAllCustomTransforms(Sketch& sketch);

}  // namespace vel
