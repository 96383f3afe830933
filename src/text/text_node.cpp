/*
 * Creates, links, copies, normalises and frees the nodes of a text tree, taking the behaviour of
 * each kind from its TextNodeType row. Edits leave two separate marks: layoutState, which climbs
 * through parents and from an alternative to its choice, and changed, which climbs through parents
 * only. NormalizeText follows and clears the changed marks, while CountCaretsDeep follows the
 * layout marks and so has to run before they are reset to measured. Siblings form a singly linked
 * list, so unlinking a node means walking from the parent's first child.
 */
#include "text/text_node.h"

#include <new>

#include "engine/base/catalogue.h"
#include "engine/memory/reserve_alloc.h"
#include "text/text_node_internal.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

// Normalisation repeats a node's hook while it reports changes; rules
// shrink the tree, so this bound is only a guard against a rule cycle.
constexpr int32_t kMaxNormalizeRounds = 100000;

// Builds the record in memory already allocated with the type's recordSize, so the struct chosen
// here has to agree with that row. Several kinds share one struct, and kinds without extra fields
// use plain TextNode.
TextNode* Construct(TextNodeKind type, void* memory) {
  switch (type) {
    case TextNodeKind::Run:
    case TextNodeKind::Empty:
    case TextNodeKind::Extension:
      return new (memory) TextRunNode();
    case TextNodeKind::Paragraph:
      return new (memory) TextParagraphNode();
    case TextNodeKind::Style:
      return new (memory) TextStyleNodeRec();
    case TextNodeKind::Symbol:
      return new (memory) TextSymbolNode();
    case TextNodeKind::Choice:
      return new (memory) TextChoiceNode();
    case TextNodeKind::Parens:
    case TextNodeKind::SquareBrackets:
    case TextNodeKind::Braces:
    case TextNodeKind::Bars:
    case TextNodeKind::Radical:
      return new (memory) TextBracketNode();
    case TextNodeKind::Fraction:
      return new (memory) TextFractionNode();
    case TextNodeKind::Custom:
      return new (memory) TextCustomNode();
    default:
      return new (memory) TextNode();
  }
}

// The parent a dirty mark climbs to: the parent, or for the root of a
// choice's alternative the choice itself.
TextNode* Up(const TextNode* node) {
  return node->parent != nullptr ? node->parent : node->owner;
}

}  // namespace

// Releases the type's own buffers first, because their pointers are stored in the record. Children
// are not touched, so they must already be freed or moved elsewhere.
void DestroyTextRecord(TextNode* node) {
  const TextNodeType& t = TypeOf(node);
  if (t.destroy != nullptr) t.destroy(node);
  FreeMemory(node);
}

// Frees children before parents without recursion, so a deep tree costs no stack. For a row with
// children a and b, a is unlinked and freed, then b, and the row goes last. Siblings of the root
// are left alone.
void FreeDetachedSubtree(TextNode* root) {
  if (root == nullptr) return;
  TextNode* n = root;
  for (;;) {
    if (n->firstChild != nullptr) {
      TextNode* c = n->firstChild;
      n->firstChild = c->next;
      c->next = nullptr;
      // The parent link is the only way back up after the child is freed, so it is set again here.
      c->parent = n;
      n = c;
      continue;
    }
    // Must be read before the record is destroyed; the root's own parent is never followed.
    TextNode* up = n == root ? nullptr : n->parent;
    const bool last = n == root;
    DestroyTextRecord(n);
    if (last) break;
    n = up;
  }
}

TextNode* CreateTextNode(TextNodeKind type, TextNode* parent, int32_t value) {
  // The range test comes before the table lookup, and Key has no node of its own.
  if (ToIndex(type) < 0 || ToIndex(type) >= kTextNodeKindCount || type == TextNodeKind::Key) {
    return nullptr;
  }
  const TextNodeType& t = TextNodeTypeOf(type);
  void* memory = AllocWithReserve(static_cast<size_t>(t.recordSize), 0);
  if (memory == nullptr) return nullptr;
  TextNode* node = Construct(type, memory);
  node->type = type;
  node->value = value;
  node->layoutState = kLayoutMeasured;
  node->changed = 1;
  // Type and value are already set when init runs. If it refuses, only the record is freed and
  // destroy is not called, so init must not leave buffers behind.
  if (t.init != nullptr && t.init(node) == 0) {
    FreeMemory(node);
    return nullptr;
  }
  if (parent != nullptr) AppendTextNode(node, parent);
  MarkTextDirty(node);
  return node;
}

// The owner link is left as it was; FreeTextNode clears it itself.
void DetachTextNode(TextNode* node) {
  if (node == nullptr) return;
  TextNode* parent = node->parent;
  if (parent != nullptr) {
    TextNode** link = &parent->firstChild;
    while (*link != nullptr && *link != node) link = &(*link)->next;
    if (*link == node) *link = node->next;
  }
  node->parent = nullptr;
  node->next = nullptr;
}

void FreeTextNode(TextNode* node) {
  if (node == nullptr) return;
  // Saved first because detaching clears the link, and the marks must still reach the former
  // parent.
  TextNode* parent = node->parent;
  DetachTextNode(node);
  if (parent != nullptr) {
    MarkTextChanged(parent);
    MarkTextDirty(parent);
  }
  node->owner = nullptr;
  FreeDetachedSubtree(node);
}

// The child must already be detached, since its parent and next links are overwritten without
// unlinking it from an earlier list.
TextNode* AppendTextNode(TextNode* child, TextNode* parent) {
  if (parent == nullptr) return child;
  if (child == nullptr) return parent;
  child->parent = parent;
  child->next = nullptr;
  child->owner = nullptr;
  TextNode** link = &parent->firstChild;
  while (*link != nullptr) link = &(*link)->next;
  *link = child;
  // Starts at the child so that the whole path from it to the root is flagged for NormalizeText.
  MarkTextChanged(child);
  MarkTextDirty(parent);
  return parent;
}

// The wrapper takes over old's parent, next sibling and owner. It should come without children,
// because its firstChild is overwritten. Only layout marks are set; the ancestors' changed flags
// stay as they are.
void WrapTextNode(TextNode* old, TextNode* wrapper) {
  if (old == nullptr || wrapper == nullptr) return;
  TextNode* parent = old->parent;
  TextNode* next = old->next;
  if (parent != nullptr) {
    TextNode** link = &parent->firstChild;
    while (*link != nullptr && *link != old) link = &(*link)->next;
    if (*link == old) *link = wrapper;
  }
  wrapper->parent = parent;
  wrapper->next = next;
  wrapper->owner = old->owner;
  old->owner = nullptr;
  wrapper->firstChild = old;
  old->parent = wrapper;
  old->next = nullptr;
  if (parent != nullptr) MarkTextDirty(parent);
  MarkTextDirty(wrapper);
  MarkTextDirty(old);
}

// The child is unlinked but not freed, so it passes to the caller. Nothing happens if it is not in
// the parent's list.
void ReplaceTextChild(TextNode* child, TextNode* replacement, TextNode* parent) {
  if (child == nullptr || parent == nullptr) return;
  TextNode** link = &parent->firstChild;
  while (*link != nullptr && *link != child) link = &(*link)->next;
  if (*link != child) return;
  if (replacement != nullptr) {
    replacement->parent = parent;
    replacement->next = child->next;
    replacement->owner = nullptr;
    *link = replacement;
  } else {
    *link = child->next;
  }
  child->parent = nullptr;
  child->next = nullptr;
  MarkTextChanged(parent);
  MarkTextDirty(parent);
}

// For siblings A, node, B, where the node holds x and y, the parent ends up with A, x, y, B.
// Without a parent the caller needs its own pointer to the first child to reach the chain.
void UnwrapTextNode(TextNode* node) {
  if (node == nullptr) return;
  TextNode* parent = node->parent;
  TextNode* first = node->firstChild;
  // Emptied so that the record can be destroyed at the end without any link to the surviving
  // children.
  node->firstChild = nullptr;
  TextNode* last = nullptr;
  for (TextNode* c = first; c != nullptr; c = c->next) {
    c->parent = parent;
    last = c;
  }
  if (parent != nullptr) {
    TextNode** link = &parent->firstChild;
    while (*link != nullptr && *link != node) link = &(*link)->next;
    if (*link == node) {
      if (first != nullptr) {
        *link = first;
        last->next = node->next;
      } else {
        *link = node->next;
      }
    }
  } else {
    // Without a parent the children are left as a detached chain.
    if (last != nullptr) last->next = nullptr;
  }
  for (TextNode* c = first; c != nullptr && c->parent == parent; c = c->next) {
    MarkTextDirty(c);
    // After splicing, the chain runs on into the node's old siblings, which have the same parent;
    // stopping at the last moved child leaves them unmarked.
    if (c == last) break;
  }
  node->parent = nullptr;
  node->next = nullptr;
  DestroyTextRecord(node);
}

int32_t CountTextChildren(const TextNode* node) {
  int32_t n = 0;
  if (node == nullptr) return 0;
  for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) ++n;
  return n;
}

TextNode* TextChildAt(const TextNode* node, int32_t index) {
  if (node == nullptr || index < 0) return nullptr;
  TextNode* c = node->firstChild;
  while (c != nullptr && index-- > 0) c = c->next;
  return c;
}

TextNode* LastTextChild(const TextNode* node) {
  if (node == nullptr) return nullptr;
  TextNode* c = node->firstChild;
  while (c != nullptr && c->next != nullptr) c = c->next;
  return c;
}

void MarkTextDirty(TextNode* node) {
  if (node == nullptr) return;
  node->layoutState = kLayoutDirty;
  TextNode* child = node;
  // For a run in a fraction in a row, all measured, the run becomes dirty and the other two
  // descendant-dirty.
  for (TextNode* p = Up(node); p != nullptr; child = p, p = Up(p)) {
    if (child->parent == nullptr) {
      // The root of an alternative: the choice measures it again itself.
      p->layoutState = kLayoutDirty;
      continue;
    }
    // An ancestor that already carries a mark ends the climb, because those above it were marked
    // when it was.
    if (p->layoutState != kLayoutMeasured) break;
    p->layoutState = kLayoutDescendantDirty;
  }
}

void MarkTextSubtreeDirty(TextNode* node) {
  if (node == nullptr) return;
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) MarkTextSubtreeDirty(c);
  // Done after the children, whose marks may have left this node merely descendant-dirty; every
  // node of the subtree ends fully dirty.
  MarkTextDirty(node);
}

// Climbs to the top without stopping at flags already set. NormalizeText enters only flagged
// children, so a gap in the path would hide the change.
void MarkTextChanged(TextNode* node) {
  for (TextNode* p = node; p != nullptr; p = p->parent) p->changed = 1;
}

TextNode* CloneTextNodeShallow(const TextNode* node) {
  if (node == nullptr) return nullptr;
  TextNode* copy = CreateTextNode(node->type, nullptr, node->value);
  if (copy == nullptr) return nullptr;
  const TextNodeType& t = TypeOf(node);
  if (t.copyData != nullptr && t.copyData(copy, node) == 0) {
    // The copy is complete enough for its type's destroy to run, so this frees its buffers as well
    // as the record.
    FreeDetachedSubtree(copy);
    return nullptr;
  }
  return copy;
}

TextNode* CloneTextNode(const TextNode* node) {
  TextNode* copy = CloneTextNodeShallow(node);
  if (copy == nullptr) return nullptr;
  for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    TextNode* child = CloneTextNode(c);
    // One failed child discards the whole partial copy, so callers get a full clone or null.
    if (child == nullptr) {
      FreeDetachedSubtree(copy);
      return nullptr;
    }
    AppendTextNode(child, copy);
  }
  return copy;
}

int32_t CloneTextNodeInto(const TextNode* node, TextNode** out) {
  if (out == nullptr) return 2;
  *out = node != nullptr ? CloneTextNode(node) : nullptr;
  // A null source is not a failure: it gives 0 with *out null.
  return node != nullptr && *out == nullptr ? 2 : 0;
}

void CountCaretsDeep(TextNode* node) {
  // A measured node ends the descent, since marks climb from any dirty descendant to its
  // ancestors.
  if (node == nullptr || node->layoutState == kLayoutMeasured) return;
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) CountCaretsDeep(c);
  const TextNodeType& t = TypeOf(node);
  if (t.countCarets != nullptr) t.countCarets(node);
}

int32_t ChildCaretOffsetInText(const TextNode* child) {
  int32_t offset = 0;
  // Adds up the offset at each level: a child at 3 inside a node at 5 in the root gives 8. The
  // climb uses parent links only, so inside an alternative it stops at that alternative's root.
  for (const TextNode* n = child; n != nullptr && n->parent != nullptr; n = n->parent) {
    const TextNodeType& t = TypeOf(n->parent);
    if (t.childCaretOffset != nullptr) offset += t.childCaretOffset(n->parent, n);
  }
  return offset;
}

TextNode* FindChildAtCaret(const TextNode* node, int32_t index, int32_t* base) {
  if (node == nullptr) return nullptr;
  const TextNodeType& t = TypeOf(node);
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    const int32_t start = t.childCaretOffset != nullptr ? t.childCaretOffset(node, c) : 0;
    // Both ends are inclusive, so the earlier child wins at a shared boundary. With children at 0
    // and 3 of lengths 3 and 2, index 3 finds the first and index 4 the second.
    if (start <= index && index <= start + c->caretLength) {
      if (base != nullptr) *base = start;
      return c;
    }
  }
  return nullptr;
}

TextNode* TextRootOf(TextNode* node) {
  TextNode* n = node;
  while (n != nullptr && Up(n) != nullptr) n = Up(n);
  return n;
}

int32_t GetTextBoxInRoot(const TextNode* node, TextBox* out) {
  if (node == nullptr || out == nullptr) return 0;
  int32_t x = 0;
  int32_t y = 0;
  for (const TextNode* n = node; n != nullptr; n = Up(n)) {
    if (n->layoutState != kLayoutMeasured) return 0;
    // An alternative's root adds no offset of its own, and neither does the root of the whole
    // text.
    if (Up(n) != nullptr && n->parent != nullptr) {
      x += n->x;
      y += n->y;
    }
  }
  out->left = x;
  // y is the baseline: with y 20, ascent 12 and descent 3 the box runs from 8 to 23.
  out->top = y - node->ascent;
  out->right = x + node->width;
  out->bottom = y + node->descent;
  return 1;
}

// Works from the bottom up: changed children are normalised and relinked, then the node's own hook
// runs and may return a different node.
TextNode* NormalizeText(TextNode* node, const TextStyle* inherited) {
  if (node == nullptr) return nullptr;
  const TextStyle zero;
  const TextStyle& inh = inherited != nullptr ? *inherited : zero;
  int32_t rounds = 0;
  do {
    const TextNodeType& t = TypeOf(node);
    TextNode** link = &node->firstChild;
    while (*link != nullptr) {
      TextNode* c = *link;
      if (c->changed != 0) {
        TextStyle childStyle = inh;
        if (t.childStyle != nullptr) t.childStyle(node, c, &childStyle);
        // Read together with next before the recursive call, because normalising may put another
        // node in c's place.
        const bool wasDirty = c->layoutState != kLayoutMeasured;
        TextNode* next = c->next;
        TextNode* r = NormalizeText(c, &childStyle);
        r->parent = node;
        r->next = next;
        r->owner = nullptr;
        *link = r;
        if ((r != c && wasDirty) || r->layoutState != kLayoutMeasured) MarkTextDirty(node);
      }
      link = &(*link)->next;
    }
    // Cleared before the hook, so a hook that sets it again asks for another round. The type row
    // is fetched anew each round because the node may have been exchanged for one of another kind.
    node->changed = 0;
    if (t.normalizeHook != nullptr) node = t.normalizeHook(node, inh);
  } while (node->changed != 0 && ++rounds < kMaxNormalizeRounds);
  return node;
}

int32_t TextHasOperator(const TextNode* node) {
  if (node == nullptr) return 0;
  const TextNodeType& t = TypeOf(node);
  return t.hasOperator != nullptr ? t.hasOperator(node) : 0;
}

int32_t TextKeepsSingleLine(const TextNode* node, const TextNode* child) {
  if (node == nullptr) return 0;
  const TextNodeType& t = TypeOf(node);
  return t.keepsSingleLine != nullptr ? t.keepsSingleLine(node, child) : 0;
}

}  // namespace vel
