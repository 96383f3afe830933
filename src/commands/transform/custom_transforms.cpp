/*
 * Defines, applies, edits and lists custom transformations, each a named pair of pre-image and
 * image kept in the sketch's linked list. Defining derives the chain between two objects and asks
 * for a name; applying derives the chain again and creates images of the selected objects in one
 * batch, either by replaying the chain's steps or by mapping through the pair. The menu section
 * works from a copy of the names held in globals, which the Edit item's state handler refreshes.
 * An item's position in that copy is also its index in the sketch's list, so the two orders must
 * agree.
 */
#include "commands/transform/custom_transforms.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_ports.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/menu_builder.h"
#include "commands/menu_model.h"
#include "constructions/locus_setup.h"
#include "constructions/parametric_color.h"
#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/base/string_list.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/services/template_field_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/custom_transforms.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "values/custom_transform_chain.h"

namespace vel {
namespace {

constexpr int32_t kNamedPairTemplate = 63;  // StringList::ShortText "^A → ^B ^C"
constexpr int32_t kTransformWordEntry = 65;
constexpr int32_t kColorTransformWordEntry = 66;
constexpr int32_t kTitleEntry = 165;          // StringList::Message "自定义变换"
constexpr int32_t kDuplicatePairEntry = 187;  // StringList::Message
constexpr int32_t kEditItemText = 281;
constexpr int32_t kLabelLevel = 3;
constexpr int32_t kLabelRoom = 255;
constexpr int32_t kNoTransformRow = 27;
constexpr int32_t kPathFigureGenus = 6;
constexpr int32_t kPointLikeGenus = 3;
constexpr int32_t kPictureGenus = 62;

// Both vectors run parallel, one element per transformation in list order, up to the item limit.
std::vector<std::u16string> g_sectionNames;
// Per name: both points are in the sketch. A deleted point takes its item
// out of the menu until the deletion is undone.
std::vector<bool> g_sectionPresent;

std::u16string TransformListText(StringList list, int32_t entry) {
  std::array<char16_t, 512> text{};
  const int32_t n = CommandSvc().LoadListString(list, entry, text.data(), 512);
  return std::u16string(text.data(), static_cast<size_t>(std::clamp(n, 0, 511)));
}

// Replaces only the first occurrence of the key; a text without the key comes back unchanged.
std::u16string Replace(std::u16string text, std::u16string_view key, const std::u16string& value) {
  const size_t at = text.find(key);
  if (at != std::u16string::npos) text.replace(at, key.size(), value);
  return text;
}

// A label that is not shown counts as empty, which makes the define command fall back to a default
// name.
std::u16string ShownLabel(Sketch& sketch, GObj* obj) {
  if (obj->label.shown == 0) return {};
  std::array<char16_t, kLabelRoom + 1> text{};
  const int32_t n =
      TemplateFieldSvc().GetLabelText(&sketch, obj, kLabelLevel, text.data(), kLabelRoom + 1);
  return std::u16string(text.data(), static_cast<size_t>(std::clamp(n, 0, kLabelRoom)));
}

bool AskDuplicate(const std::u16string& existing) {
  std::u16string text =
      Replace(TransformListText(StringList::Message, kDuplicatePairEntry), u"^A", existing);
  const std::u16string title = TransformListText(StringList::Message, kTitleEntry);
  return ShellSvc().ShowMessageBox(kMessageBoxYesNo, text.c_str(), 0, title.c_str());
}

std::vector<GObj*> SelectedNewestFirst(const Sketch& sketch) {
  std::vector<GObj*> out;
  for (GObj* o = sketch.At(sketch.selectionHead); o != nullptr; o = sketch.At(o->nextSelected)) {
    out.push_back(o);
  }
  return out;
}

// --- applying ---------------------------------------------------------------

struct ApplyRun {
  Sketch* sketch = nullptr;
  std::vector<GObj*> chain;  // pre-image first, image last
  std::vector<GObj*> targets;
  // Parallel to targets, as is replayed; the three are filled together in ApplyCustomTransform.
  std::vector<int32_t> costs;  // creations per target
  std::vector<bool> replayed;  // replayed, else mapped through the pair
  int32_t steps = 0;           // c: replay steps of a replayable chain
  // The creation in progress: target t, step k; the previous result.
  size_t target = 0;
  int32_t step = 0;
  // Carries one replay step's result into the next call, where it becomes the first parent.
  GObj* previous = nullptr;
};

// A chain can be replayed when each object after the first was made by a transforming row with its
// predecessor as first parent, because ReplayStep swaps just that parent. Colour rows are refused.
// One unsuitable link rules out the whole chain.
bool ChainReplayable(const Sketch& sketch, const std::vector<GObj*>& chain) {
  for (size_t k = 1; k < chain.size(); ++k) {
    const GObj* obj = chain[k];
    const ConstraintDesc* desc = GetConstraint(obj->row);
    if (desc == nullptr || desc->transformKind == kNoTransformRow) return false;
    if (RowOf(*obj) == ConstraintRow::DynamicColor) return false;
    // The count is tested first so that parent 0 exists when it is read.
    if (ParentCount(sketch, obj) < 1 ||
        sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->parents, 0))) != chain[k - 1]) {
      return false;
    }
  }
  return true;
}

// Other targets are mapped through the pair in a single creation, even when the chain itself can
// be replayed.
bool TargetReplayable(const GObj* obj) {
  return GenusIsA(obj->genus, kPathFigureGenus) != 0 ||
         GenusIsA(obj->genus, kPointLikeGenus) != 0 || obj->genus == kPictureGenus;
}

// Makes one object by the model's row, with the previous result in place of its first parent. The
// other parents are the model's own, so the new object depends on the same objects as the model
// does.
GObj* ReplayStep(ApplyRun& run, GObj* previous, const GObj* model, uint16_t* status) {
  Sketch& sketch = *run.sketch;
  // The model's parents with the previous result first.
  HeapHandle parents = 0;
  const int32_t count = ParentCount(sketch, model);
  for (int32_t p = 0; p < count; ++p) {
    const uint32_t item = p == 0 ? static_cast<uint32_t>(previous->self)
                                 : sketch.heap.GetPointerAt(model->parents, p);
    if (sketch.heap.AppendPointer(&parents, item) != 1) {
      // Frees the partly built parent list, which no object has taken over yet.
      sketch.heap.Free(&parents);
      return nullptr;
    }
  }
  HeapHandle params = 0;
  // The parameters are copied so that the new object does not share the model's block; a model
  // without any passes 0.
  if (model->params != 0 && sketch.heap.CopyBlock(model->params, &params) != 1) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  GObj* made = CreateObjectWithDefaults(sketch, model->row, parents, 0, nullptr, params, true,
                                        false, status);
  if (made != nullptr && ClassOf(made) == ObjectClass::Point) {
    LabelSvc().AutoShowPointLabel(&sketch, made);
  }
  return made;
}

// Makes one object per call and ignores the index: the position is kept in the run, so calls must
// come in order and total the sum of the costs.
GObj* CreateCustomTransformImage(int32_t /*i*/, void* data, uint32_t* flags) {
  auto& run = *static_cast<ApplyRun*>(data);
  // Moves on once the current target has had all its steps. With costs 2 and 1, the first two
  // calls serve target 0 and the third finds step 2 used up and starts target 1.
  while (run.target < run.targets.size() && run.step >= run.costs[run.target]) {
    ++run.target;
    run.step = 0;
  }
  if (run.target >= run.targets.size()) return nullptr;
  GObj* target = run.targets[run.target];
  GObj* made = nullptr;
  uint16_t status = 0;
  if (!run.replayed[run.target]) {
    made = CreateLocus(*run.sketch, target, true, run.chain.back(), run.chain.front(), &status);
  } else {
    GObj* previous = run.step == 0 ? target : run.previous;
    // Element 0 is the pre-image, which the target stands in for, so step k copies chain element k
    // + 1.
    made = ReplayStep(run, previous, run.chain[static_cast<size_t>(run.step) + 1], &status);
  }
  // An equal object that exists already is the image; a rollback or an
  // undo must leave it.
  *flags = (status & kCreateReused) == 0    ? kCreatedForList
           : (status & kCreateReshown) != 0 ? kShownForList
                                            : kExistingObject;
  run.previous = made;
  ++run.step;
  return made;
}

}  // namespace

// --- defining ---------------------------------------------------------------

void CreateCustomTransformCommand(Sketch* sketch, int32_t kind) {
  // Picks a candidate pair, lets DeriveTransformChain settle it, then asks about duplicates and a
  // name. The list is changed only at the end, so refusing either question adds no transformation.
  if (sketch == nullptr) return;
  const std::vector<GObj*> selected = SelectedNewestFirst(*sketch);
  GObj* first = nullptr;
  GObj* second = nullptr;
  // A colour copy needs one coloured object: it serves as the image and its uncoloured original as
  // the pre-image, which must be a free object.
  if (kind == kCustomTransformColorCopy) {
    if (selected.empty() || RowOf(*selected[0]) != ConstraintRow::DynamicColor) return;
    GObj* plain = GetUncoloredObject(*sketch, selected[0]);
    if (plain == nullptr || RowOf(*plain) != ConstraintRow::Free) return;
    first = selected[0];
    second = plain;
  } else {
    if (!CommandPorts(sketch->modules).Deferred().FinishForTransform()) return;
    if (selected.size() < 2) return;
    // The list runs newest first, so the object selected last starts as the pre-image and the one
    // before it as the image.
    first = selected[1];
    second = selected[0];
  }
  bool swapped = false;
  GObj* image = first;
  GObj* preImage = second;
  // Both ends go in by address, so from here on the pair is whatever this call leaves in them.
  if (!DeriveTransformChain(*sketch, &swapped, &image, &preImage, kTransformChainDefine, nullptr)) {
    return;
  }
  // A second transformation for the same pair is allowed, but only after the user agrees.
  if (const CustomTransform* twin = FindCustomTransform(*sketch, preImage, image)) {
    if (!AskDuplicate(twin->name)) return;
  }
  const std::u16string word = TransformListText(
      StringList::ShortText,
      kind == kCustomTransformOrdinary ? kTransformWordEntry : kColorTransformWordEntry);
  std::u16string name;
  const std::u16string preLabel = ShownLabel(*sketch, preImage);
  const std::u16string imageLabel = ShownLabel(*sketch, image);
  // Needs both labels: with P and Q shown, the template gives "P → Q" followed by the word.
  // Otherwise the name stays empty and the default is taken.
  if (!preLabel.empty() && !imageLabel.empty()) {
    name = BoundedTransformName(Replace(
        Replace(
            Replace(TransformListText(StringList::ShortText, kNamedPairTemplate), u"^A", preLabel),
            u"^B", imageLabel),
        u"^C", word));
  }
  if (name.empty() || !IsTransformNameFree(*sketch, name)) {
    name = MakeDefaultTransformName(*sketch, word);
  }
  // Repeats until the name is free or the dialog is cancelled. The name is bounded before the
  // test, since shortening could make it equal to an existing one.
  for (;;) {
    if (!CommandPorts(sketch->modules).Dialogs().TransformName(*sketch, &name)) return;
    name = BoundedTransformName(std::move(name));
    if (IsTransformNameFree(*sketch, name)) break;
    ShowEngineMessage(kMsgTransformNameTaken, 0);
  }
  CustomTransform* node = NewCustomTransform(*sketch, preImage, image, std::move(name));
  if (node == nullptr || !AppendCustomTransform(*sketch, node)) return;
  DocumentSvc().MarkSketchModified(sketch);
}

// --- applying ---------------------------------------------------------------

void ApplyCustomTransform(Sketch* sketch, int32_t i) {
  // Derives the chain afresh from the stored pair, sorts the selection into targets with their
  // costs, and hands the total to the batch, which calls CreateCustomTransformImage for the
  // objects.
  if (sketch == nullptr) return;
  CustomTransform* node = CustomTransformAt(*sketch, i);
  if (node == nullptr) return;
  ApplyRun run;
  run.sketch = sketch;
  GObj* image = node->image;
  GObj* preImage = node->preImage;
  if (!DeriveTransformChain(*sketch, nullptr, &image, &preImage, kTransformChainApply,
                            &run.chain)) {
    return;
  }
  // A chain of four objects has three steps. Zero marks a chain that cannot be replayed, and all
  // targets are then mapped through the pair.
  run.steps = ChainReplayable(*sketch, run.chain) ? static_cast<int32_t>(run.chain.size()) - 1 : 0;
  int32_t skipped = 0;
  int32_t creations = 0;
  for (GObj* obj : SelectedNewestFirst(*sketch)) {
    const bool pointOrPicture =
        ClassOf(obj) == ObjectClass::Point || ClassOf(obj) == ObjectClass::Picture;
    if (!pointOrPicture && GenusIsA(obj->genus, kPathFigureGenus) == 0) continue;
    const bool inChain = std::find(run.chain.begin(), run.chain.end(), obj) != run.chain.end();
    // Points of the chain may be transformed like others, except the image itself. Any other chain
    // member is left out and counted for the message.
    if (inChain && (ClassOf(obj) != ObjectClass::Point || obj == run.chain.back())) {
      ++skipped;
      continue;
    }
    const bool replayed = run.steps > 0 && TargetReplayable(obj);
    // Two replayed targets with three steps and one mapped target make 3 + 3 + 1 = 7 creations.
    const int32_t cost = replayed ? run.steps : 1;
    run.targets.push_back(obj);
    run.costs.push_back(cost);
    run.replayed.push_back(replayed);
    creations += cost;
  }
  if (creations == 0) {
    // Tells the user only when chain members were the reason; a selection without suitable objects
    // ends silently.
    if (skipped > 0) {
      ShowEngineMessage(skipped == 1 ? kMsgTransformOfChainObject : kMsgTransformOfChainObjects, 0);
    }
    return;
  }
  // The step is named after the targets' common genus, else "object".
  int32_t genus = run.targets.front()->genus;
  for (const GObj* t : run.targets) {
    // Stays at 1 once two targets differ, unless a later target's own genus is 1 as well.
    if (t->genus != genus) genus = 1;
  }
  // The count must equal the sum of the costs, because the callback steps through the targets by
  // them. The run is passed by address and lives only as long as this call.
  CreateObjectBatch(*sketch, true, false, creations, &CreateCustomTransformImage, &CreationRollback,
                    &run, UndoTextCode(genus, run.targets.size() > 1));
}

// --- editing ----------------------------------------------------------------

void HighlightTransformPair(CustomTransformEditorState* state, int32_t entry) {
  auto mark = [](CustomTransform* node, bool on) {
    if (node == nullptr) return;
    for (GObj* obj : {node->preImage, node->image}) {
      if (on) {
        obj->displayFlags |= kDisplayEmphasized;
      } else {
        obj->displayFlags &= static_cast<uint8_t>(~kDisplayEmphasized);
      }
    }
  };
  // The old pair is cleared before the new one is marked; in the other order, an object belonging
  // to both would lose its emphasis.
  mark(state->highlighted, false);
  // An entry outside the list, such as -1, just removes the highlight.
  state->highlighted = entry >= 0 && static_cast<size_t>(entry) < state->nodes.size()
                           ? state->nodes[static_cast<size_t>(entry)]
                           : nullptr;
  mark(state->highlighted, true);
}

// Changes only the editor's copy of the name; the node gets it in EditCustomTransformsCommand once
// the dialog is accepted.
bool ValidateTransformRename(CustomTransformEditorState* state, int32_t entry,
                             const std::u16string& name) {
  if (entry < 0 || static_cast<size_t>(entry) >= state->names.size()) return false;
  // Refuses an empty name as well as one made of spaces, since neither has a character other than
  // a space.
  if (name.find_first_not_of(u' ') == std::u16string::npos) return false;
  state->names[static_cast<size_t>(entry)] = BoundedTransformName(name);
  return true;
}

void EditCustomTransformsCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr || CustomTransformCount(*sketch) == 0) return;
  CustomTransformEditorState state;
  // Names and nodes are filled in step, and the editor must keep them so: entry k of one belongs
  // to entry k of the other.
  for (CustomTransform* n = sketch->customTransforms; n != nullptr; n = n->next) {
    state.names.push_back(n->name);
    state.nodes.push_back(n);
  }
  const std::vector<CustomTransform*> before = state.nodes;
  const std::vector<std::u16string> namesBefore = state.names;
  const bool ok = CommandPorts(sketch->modules).Dialogs().TransformEditor(*sketch, &state);
  // Done for a cancelled dialog too, and before any node is freed, because the highlight goes
  // through a node pointer.
  HighlightTransformPair(&state, -1);
  // A cancelled or unchanged edit leaves the sketch unmodified; the names typed so far exist only
  // in the state.
  if (!ok || (state.nodes == before && state.names == namesBefore)) return;
  // Entries the editor no longer lists are deleted.
  for (CustomTransform* node : before) {
    if (std::find(state.nodes.begin(), state.nodes.end(), node) == state.nodes.end()) {
      FreeCustomTransform(*sketch, node, true);
    }
  }
  // Relinks the nodes in the editor's order after the deletions, so reordering takes effect here.
  // The link pointer starts at the list head and then moves to each node's next field, which lets
  // an empty list end as a null head.
  CustomTransform** link = &sketch->customTransforms;
  for (size_t k = 0; k < state.nodes.size(); ++k) {
    CustomTransform* node = state.nodes[k];
    // A node beyond the end of the names keeps the name it has.
    if (k < state.names.size()) node->name = BoundedTransformName(state.names[k]);
    *link = node;
    link = &node->next;
  }
  *link = nullptr;
  CommandSvc().MarkCommandClassDirty(RefreshClass::CustomTransforms);
  DocumentSvc().MarkSketchModified(sketch);
}

// --- the menu section -------------------------------------------------------

const std::vector<std::u16string>& TransformSectionNames() {
  return g_sectionNames;
}

// Doubles each ampersand, as a single one would mark a menu mnemonic, and gives the first nine
// items a shortcut after a tab. "A&B" at index 0 becomes "A&&B", a tab and "Ctrl+1".
std::u16string TransformSectionItemText(const std::u16string& name, int32_t index) {
  std::u16string text;
  for (char16_t c : name) {
    text.push_back(c);
    if (c == u'&') text.push_back(u'&');
  }
  if (index >= 0 && index < 9) {
    text += u"\tCtrl+";
    text.push_back(static_cast<char16_t>(u'1' + index));
  }
  return text;
}

// Returns true for every id in the section's range, even one without a transformation behind it,
// so the result says whose id it is and not whether anything was applied.
bool RunCustomTransformItem(Sketch* sketch, uint32_t id) {
  if (id < kFirstCustomTransformItemId ||
      id >= kFirstCustomTransformItemId + static_cast<uint32_t>(kMaxCustomTransformItems)) {
    return false;
  }
  const auto i = static_cast<int32_t>(id - kFirstCustomTransformItemId);
  if (i < static_cast<int32_t>(g_sectionNames.size())) ApplyCustomTransform(sketch, i);
  return true;
}

// Removes the items of the previous call and inserts the present ones at the section row's
// position. The statics remember where those items went, so this serves one menu at a time.
int32_t RebuildTransformSectionItems(MenuModel& model, bool enabled) {
  static MenuHandle menu = kNoMenu;
  static int32_t start = 0;
  static int32_t inserted = 0;
  const int32_t row = FindCommandRow(kTransformSectionRecord);
  const CommandRow* state = row >= 0 ? GetCommandRowState(row) : nullptr;
  // Without a live menu the remembered place is dropped, so a later call does not remove items
  // from a menu that never received them.
  if (state == nullptr || !model.IsMenu(state->menu)) {
    menu = kNoMenu;
    inserted = 0;
    return 0;
  }
  // Removes only if the same menu still has enough items to hold the old section. Working
  // backwards keeps the lower positions valid: start 5 with three items removes 7, 6 and 5.
  if (menu == state->menu && model.ItemCount(menu) >= start + inserted) {
    for (int32_t k = inserted; k-- > 0;) model.RemoveItem(menu, start + k);
  }
  menu = state->menu;
  // Limited to the item count, which is right only once the old items are gone; only the low 16
  // bits are the position.
  start = std::min(state->position & 0xFFFF, model.ItemCount(menu));
  inserted = 0;
  const auto shown = std::count(g_sectionPresent.begin(), g_sectionPresent.end(), true);
  if (shown == 0) return 0;
  // A separator is needed only when something stands above the section. It counts as inserted, so
  // the next call removes it too, but not in the returned number.
  if (start > 0) {
    MenuItem separator;
    separator.kind = MenuItemKind::kSeparator;
    model.InsertItem(menu, start + inserted++, separator);
  }
  for (size_t i = 0; i < g_sectionNames.size(); ++i) {
    // A hidden item leaves its index unused, so the ids and shortcuts of the others do not shift:
    // with the second of three hidden, Ctrl+1 and Ctrl+3 remain.
    if (i >= g_sectionPresent.size() || !g_sectionPresent[i]) continue;
    MenuItem item;
    item.kind = MenuItemKind::kCommand;
    item.id = kFirstCustomTransformItemId + static_cast<uint32_t>(i);
    item.text = TransformSectionItemText(g_sectionNames[i], static_cast<int32_t>(i));
    item.enabled = enabled;
    model.InsertItem(menu, start + inserted++, std::move(item));
  }
  model.Touch();
  return static_cast<int32_t>(shown);
}

namespace {

// State handler 21: the Edit item, and the section rebuilt with the active
// sketch's transformations.
int32_t EditTransformsCommandState(Sketch* sketch, int32_t /*row*/, uint16_t /*parameter*/,
                                   CommandState* out) {
  out->text = kEditItemText;
  out->kind = 0;
  out->action = CommandAction::EditCustomTransforms;
  out->argument = 0;
  std::vector<std::u16string> names;
  std::vector<bool> present;
  if (sketch != nullptr) {
    // Items past the limit would have no id in the section's range, so they are left out of the
    // menu.
    const int32_t count = std::min(CustomTransformCount(*sketch), kMaxCustomTransformItems);
    for (int32_t i = 0; i < count; ++i) {
      const CustomTransform* node = CustomTransformAt(*sketch, i);
      names.push_back(node->name);
      present.push_back(GObj::IsLinked(node->preImage) && GObj::IsLinked(node->image));
    }
  }
  // Presence is compared as well as names, because deleting a point or undoing that changes the
  // section while the names stay the same.
  const bool changed = names != g_sectionNames || present != g_sectionPresent;
  // Stored before the rebuild is requested, since RebuildTransformSectionItems reads these
  // globals.
  g_sectionNames = std::move(names);
  g_sectionPresent = std::move(present);
  if (changed) {
    TheCommandPorts().Host().RebuildTransformSection();
  }
  // Transformations whose points are deleted still count, so the Edit item stays enabled when the
  // section shows none of them.
  return g_sectionNames.empty() ? 0 : 1;
}

}  // namespace

void InstallCustomTransformCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::CreateCustomTransform,
                       &CreateCustomTransformCommand);
  InstallCommandAction(modules, CommandAction::EditCustomTransforms, &EditCustomTransformsCommand);
  InstallCommandStateHandler(modules, StateHandler::EditTransforms, &EditTransformsCommandState);
}

}  // namespace vel
