/*
 * Wraps a piece of text in a choice node with a style wrapper, and ties that choice to a link
 * record through a shared id. The link holds raw pointers into the text tree, so after the tree is
 * rebuilt or edited CollectReferenceLinks has to match ids again before highlighting follows those
 * pointers. Highlighting writes the link's state into the wrapper and the custom node, while hit
 * testing goes the other way, from a point to a node to its link.
 */
#include "text/text_references.h"

#include <new>

#include "engine/sketch/sketch.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

int32_t g_nextLinkId = 0;

// Ids run from 1 and wrap from 0x7FFFFFFF back to 1, so 0 is never handed out;
// CollectReferenceLinks relies on that to skip choices that carry no link.
int32_t NewLinkId() {
  g_nextLinkId = g_nextLinkId == 0x7FFFFFFF ? 1 : g_nextLinkId + 1;
  return g_nextLinkId;
}

TextReferenceLink* FindById(TextReferenceLink* list, int32_t id) {
  for (TextReferenceLink* l = list; l != nullptr; l = l->next) {
    if (l->id == id) return l;
  }
  return nullptr;
}

// Pre-order over children and siblings from `node`, the subtree of `node`
// only.
template <typename Fn>
bool Walk(TextNode* node, Fn&& fn) {
  for (TextNode* n = node; n != nullptr;) {
    if (fn(n)) return true;
    if (n->firstChild != nullptr) {
      n = n->firstChild;
      continue;
    }
    while (n != node && n->next == nullptr) n = n->parent;
    // Climbing back to the start node ends the walk before its own siblings are reached.
    if (n == node) break;
    n = n->next;
  }
  return false;
}

TextNode* FirstCustomIn(TextNode* tree) {
  TextNode* found = nullptr;
  Walk(tree, [&](TextNode* n) {
    if (n->type == TextNodeKind::Custom) found = n;
    return found != nullptr;
  });
  return found;
}

// The first custom node among the nodes that follow `node` in the text.
TextNode* FirstCustomAfter(TextNode* node) {
  // Each step up to a parent moves on to the siblings after that ancestor, which keeps the search
  // in text order.
  for (TextNode* n = node; n != nullptr; n = n->parent) {
    for (TextNode* s = n->next; s != nullptr; s = s->next) {
      if (TextNode* c = FirstCustomIn(s)) return c;
    }
  }
  return nullptr;
}

// Prefers the chosen alternative itself, then a custom node inside it, and only then the text
// after the choice.
TextNode* FindCustomFor(TextNode* choice) {
  TextNode* chosen = ChoiceChosen(choice, nullptr);
  if (chosen != nullptr) {
    if (chosen->type == TextNodeKind::Custom) return chosen;
    if (TextNode* c = FirstCustomIn(chosen)) return c;
  }
  return FirstCustomAfter(choice);
}

}  // namespace

TextReferenceLink* CreateReferenceLink(TextReferenceLink** list, TextNode** text, bool recordCustom,
                                       int32_t kind, ObjRef object) {
  if (list == nullptr || text == nullptr || *text == nullptr) return nullptr;
  auto* link = new (std::nothrow) TextReferenceLink();
  if (link == nullptr) return nullptr;
  link->id = NewLinkId();
  // Everything that can fail is allocated before *text is touched, so a failure leaves the text
  // unchanged.
  TextNode* choice = CreateTextNode(TextNodeKind::Choice, nullptr, link->id);
  TextNode* wrapper = CreateTextNode(TextNodeKind::Style, nullptr, 0);
  if (choice == nullptr || wrapper == nullptr || AddChoiceAlternative(choice, wrapper) == 0) {
    FreeTextNode(wrapper);
    FreeTextNode(choice);
    delete link;
    return nullptr;
  }
  TextNode* content = *text;
  TextNode* parent = content->parent;
  // The choice must take the content's place while the content still hangs under its old parent;
  // only then can the content move into the wrapper.
  if (parent != nullptr) ReplaceTextChild(content, choice, parent);
  AppendTextNode(content, wrapper);
  SetChoiceChosen(choice, 1);
  *text = choice;
  link->choice = choice;
  link->recordsCustom = recordCustom;
  // Needs the choice already placed and its alternative chosen, because the search reads both.
  link->custom = recordCustom ? FindCustomFor(choice) : nullptr;
  link->kind = kind;
  link->object = object;
  link->next = *list;
  *list = link;
  SetReferenceHighlight(false, link, nullptr);
  return link;
}

void CollectReferenceLinks(TextNode* text, TextReferenceLink** list) {
  if (list == nullptr) return;
  // Cleared first, so a link whose choice is still null after the walk is known to be gone from
  // the text.
  for (TextReferenceLink* l = *list; l != nullptr; l = l->next) l->choice = nullptr;
  Walk(text, [&](TextNode* n) {
    if (n->type == TextNodeKind::Choice && n->value != 0) {
      // If two choices carry the same id, the later one in the walk wins.
      if (TextReferenceLink* l = FindById(*list, n->value)) l->choice = n;
    }
    return false;
  });
  TextReferenceLink** link = list;
  while (*link != nullptr) {
    TextReferenceLink* l = *link;
    bool keep = l->choice != nullptr;
    if (keep && l->recordsCustom) {
      l->custom = FindCustomFor(l->choice);
      // A link that records a custom node is dropped when none can be found, even though its
      // choice survives.
      keep = l->custom != nullptr;
    }
    if (keep) {
      link = &l->next;
    } else {
      *link = l->next;
      delete l;
    }
  }
}

void SetReferenceHighlight(bool on, TextReferenceLink* link, const uint8_t* colour) {
  if (link == nullptr) return;
  if (colour != nullptr) {
    // Stored one higher, so 0..255 becomes 1..256; the link keeps the colour for later calls that
    // pass null.
    link->red = static_cast<uint16_t>(colour[0] + 1);
    link->green = static_cast<uint16_t>(colour[1] + 1);
    link->blue = static_cast<uint16_t>(colour[2] + 1);
  }
  if (TextCustomNode* c = AsCustom(link->custom)) c->data[0] = on ? 1 : 0;
  TextNode* chosen = ChoiceChosen(link->choice, nullptr);
  if (TextStyleNodeRec* s = AsStyleNode(chosen)) {
    s->style.underline = static_cast<int16_t>(on ? 2 : 1);
    s->style.red = static_cast<int16_t>(link->red);
    s->style.green = static_cast<int16_t>(link->green);
    s->style.blue = static_cast<int16_t>(link->blue);
    MarkTextDirty(chosen);
  }
}

// Deletes the link records only; the choice nodes stay in the text.
void FreeReferenceLinks(TextReferenceLink** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    TextReferenceLink* l = *list;
    *list = l->next;
    delete l;
  }
}

TextNode* FindDeepestAtPoint(TextNode* root, int32_t x, int32_t y) {
  if (root == nullptr || root->layoutState != kLayoutMeasured) return nullptr;
  auto holds = [](const TextNode* n, int32_t px, int32_t py) {
    // y is measured from the baseline, negative upwards: with ascent 10 and descent 3, rows -10 to
    // 2 are inside.
    return px >= 0 && px < n->width && py >= -n->ascent && py < n->descent;
  };
  if (!holds(root, x, y)) return nullptr;
  TextNode* n = root;
  for (;;) {
    TextNode* hit = nullptr;
    for (TextNode* c = n->firstChild; c != nullptr; c = c->next) {
      if (c->layoutState == kLayoutMeasured && holds(c, x - c->x, y - c->y)) {
        hit = c;
        break;
      }
    }
    if (hit == nullptr) return n;
    // Child positions are relative to their parent: x 25 over a child at 20 becomes 5 for the next
    // level.
    x -= hit->x;
    y -= hit->y;
    n = hit;
  }
}

TextReferenceLink* FindReferenceAtPoint(TextNode* text, int32_t x, int32_t y,
                                        TextReferenceLink* list) {
  TextNode* n = FindDeepestAtPoint(text, x, y);
  if (n == nullptr || n->type != TextNodeKind::Choice) return nullptr;
  TextReferenceLink* l = FindById(list, n->value);
  return l != nullptr && l->choice == n ? l : nullptr;
}

GObj* ReferenceLinkObject(const Sketch* sketch, const TextReferenceLink* link) {
  if (link == nullptr || sketch == nullptr) return nullptr;
  GObj* obj = sketch->At(link->object);
  // A handle may still resolve to an object that is no longer linked; that counts as gone.
  return obj != nullptr && GObj::IsLinked(obj) ? obj : nullptr;
}

void SetReferenceLinkLook(TextReferenceLink* link, int32_t look) {
  SetReferenceHighlight(look != 0, link, nullptr);
}

}  // namespace vel
