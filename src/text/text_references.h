#pragma once
// Object references inside a text: a choice node whose only alternative is
// a style wrapper around the referenced content. The owner of the text
// keeps the list of links; each choice node names its link by the link's
// 32-bit id (its value word), and a link names its object by handle.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/sketch/gobj.h"
#include "text/text_node.h"

namespace vel {

struct TextReferenceLink {
  TextReferenceLink* next = nullptr;
  int32_t id = 0;
  TextNode* choice = nullptr;
  TextNode* custom = nullptr;
  bool recordsCustom = false;
  uint16_t red = 1;  // highlight colour, each component + 1
  uint16_t green = 1;
  uint16_t blue = 256;
  int32_t kind = 0;
  ObjRef object = kNoObject;
};

// Builds the reference in place of *text (which then names the choice
// node) and pushes the link on the front of the list; null when memory ran
// out (the text is left as it was).
TextReferenceLink* CreateReferenceLink(TextReferenceLink** list, TextNode** text, bool recordCustom,
                                       int32_t kind, ObjRef object);
// Finds every link's choice (and custom node) again in the text; links no
// longer found are removed from the list and freed.
void CollectReferenceLinks(TextNode* text, TextReferenceLink** list);
// colour: three components (0..255) or null to keep the link's.
void SetReferenceHighlight(bool on, TextReferenceLink* link, const uint8_t* colour);
void FreeReferenceLinks(TextReferenceLink** list);

// The deepest measured node whose box holds the point (relative to the
// root's origin), or null.
TextNode* FindDeepestAtPoint(TextNode* root, int32_t x, int32_t y);
TextReferenceLink* FindReferenceAtPoint(TextNode* text, int32_t x, int32_t y,
                                        TextReferenceLink* list);

// What the pointer code asks of a link it tracks (installed for it by the
// wiring place): the object it names in the sketch of the text (null when
// it has gone, or without a sketch), and its look: 0 plain, 1 hovered, 2
// pressed; both lit looks underline the link in its own colour.
GObj* ReferenceLinkObject(const Sketch* sketch, const TextReferenceLink* link);
void SetReferenceLinkLook(TextReferenceLink* link, int32_t look);

}  // namespace vel
