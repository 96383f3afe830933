// The Iterate command's grid state: the selection check, the candidates,
// the pick callbacks, the preview, the dialog's commands and controls.
#include "commands/iterate/iterate_grid.h"

#include <algorithm>

#include "commands/string_lists.h"
#include "engine/base/random_state.h"
#include "engine/base/string_list.h"
#include "engine/objects/shared_slots.h"
#include "engine/objects/walkers.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"
#include "values/iteration.h"

namespace vel {
namespace {

constexpr int32_t kMessageOnlyPoints = 145;
constexpr int32_t kMessageNoPoints = 146;
constexpr int32_t kMessageMixed = 147;

bool IsPoint(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point;
}

bool IsValue(const GObj* obj) {
  return obj != nullptr && GenusIsA(obj->genus, Genus::Value);
}

// Free points, points on paths and parameters can be pre-images.
bool ValidPreImage(const GObj* obj) {
  // The row test applies to points and parameters alike, so a point constructed from other objects
  // is refused even though its class fits.
  if (RowOf(*obj) != ConstraintRow::Free && RowOf(*obj) != ConstraintRow::PointOnPath) return false;
  return IsPoint(obj) || (ClassOf(obj) == ObjectClass::Calculation && IsParameterObject(obj));
}

// Walk callback that answers 1 the first time it meets an object in a pass and 0 when the object
// already carries the stamp.
int32_t StampDescendant(GObj* obj, void* data) {
  const uint32_t stamp = *static_cast<const uint32_t*>(data);
  if (obj->generation == stamp) return 0;
  obj->generation = stamp;
  return 1;
}

// A fresh number for each pass makes the marks of earlier passes invalid without clearing them.
// Without a sketch it gives 0.
uint32_t NextStamp(Sketch* sketch) {
  return sketch != nullptr ? ++sketch->passCounter : 0;
}

// Joins two draws, the first in the upper half: 3 and 5 give 0x00030005.
uint32_t NewSeed() {
  const auto high = static_cast<uint32_t>(NextRandom15());
  const auto low = static_cast<uint32_t>(NextRandom15());
  return (high << 16) | low;
}

std::u16string NumberText(int32_t n) {
  std::u16string out;
  const std::string digits = std::to_string(n);
  for (char c : digits) out.push_back(static_cast<char16_t>(c));
  return out;
}

std::u16string ListText(int32_t entry) {
  const char16_t* text = ListStringText(StringList::DialogText, entry);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

}  // namespace

// Only the depth message has its first ^A replaced by the number; other codes return their list
// text unchanged, and the clear code gives an empty text.
std::u16string IterateStatusText(int32_t code, int32_t depth) {
  if (code == kIterStatusClear) return std::u16string();
  std::u16string text = ListText(code);
  if (code == kIterStatusDepth) {
    const size_t at = text.find(u"^A");
    if (at != std::u16string::npos) text.replace(at, 2, NumberText(depth));
  }
  return text;
}

// Gives null without a sketch, which lets Free and MarkCandidates run on a grid whose Init was not
// called.
GObj* IterateGrid::At(ObjRef ref) const {
  return sketch != nullptr ? sketch->At(ref) : nullptr;
}

int32_t IterateGrid::Init(Sketch& target, bool withDepthValue, bool* dependentsDropped) {
  *dependentsDropped = false;
  sketch = &target;
  std::vector<GObj*> selected;  // newest first
  for (GObj* at = At(target.selectionHead); at != nullptr; at = At(at->nextSelected)) {
    selected.push_back(at);
  }
  // The newest selected object is taken out before the rest is classified, so it counts neither as
  // a pre-image nor towards the selection status.
  if (withDepthValue && !selected.empty()) {
    depthValue = selected.front()->self;
    DeselectObject(*sketch, selected.front());
    selected.erase(selected.begin());
  }
  bool points = false;
  bool others = false;
  for (const GObj* obj : selected) (IsPoint(obj) ? points : others) = true;
  // Decided before unsuitable objects are dropped, so it describes what the user selected: a point
  // and a segment stay mixed after the segment is deselected. An empty selection counts as having
  // no points.
  selectionStatus = !points  ? kIterStatusNoPoints
                    : others ? kIterStatusMixed
                             : kIterStatusOnlyPoints;

  std::vector<GObj*> valid;
  for (GObj* obj : selected) {
    if (ValidPreImage(obj)) {
      valid.push_back(obj);
    } else {
      DeselectObject(*sketch, obj);
    }
  }
  // A pre-image that depends on another cannot move freely.
  for (bool removed = true; removed;) {
    removed = false;
    uint32_t stamp = NextStamp(sketch);
    // The starting objects themselves must stay unstamped here (last argument false), or the loop
    // below would drop all pre-images. A point on a path built from another selected point is
    // stamped and dropped.
    for (GObj* obj : valid) WalkDescendants(target, obj, &StampDescendant, &stamp, false);
    for (auto it = valid.begin(); it != valid.end();) {
      if ((*it)->generation == stamp) {
        DeselectObject(*sketch, *it);
        it = valid.erase(it);
        removed = true;
        *dependentsDropped = true;
      } else {
        ++it;
      }
    }
  }
  if (valid.empty()) {
    return selectionStatus == kIterStatusOnlyPoints ? kMessageOnlyPoints
           : selectionStatus == kIterStatusNoPoints ? kMessageNoPoints
                                                    : kMessageMixed;
  }
  // In the order the user chose them.
  preImages.clear();
  for (auto it = valid.rbegin(); it != valid.rend(); ++it) preImages.push_back((*it)->self);
  // Starts with one map that has an empty slot per pre-image. Map numbers such as currentMap count
  // from 1, while images is indexed from 0.
  images.assign(1, std::vector<ObjRef>(preImages.size(), kNoObject));
  currentPreImage = 0;
  currentMap = 1;
  rows = 3;
  status.clear();
  // Keeps the seed in force now, so that RebuildPreview can set it again before each build.
  seed = InteriorColorSeed();
  dialog = IterateDialogRecord{};
  dialog.maxDepth = MaxIterationImages();
  dialog.controls[kIterAllImages].value = true;
  dialog.controls[kIterTable].value = true;
  dialog.controls[kIterSimilar].value = true;
  dialog.controls[kIterShowAll].value = true;
  InvalidateAll();
  SelectCurrentPreImage();
  return 0;
}

// Stamps what depends on the pre-images and collects the objects bearing the stamp. Then it checks
// that the kind of image the selection calls for exists at all, giving 0 or the message to show.
int32_t IterateGrid::MarkCandidates() {
  candidates.clear();
  uint32_t stamp = NextStamp(sketch);
  for (ObjRef ref : preImages) {
    // A handle that names an object means the sketch is there.
    if (GObj* pre = At(ref)) WalkDescendants(*sketch, pre, &StampDescendant, &stamp, true);
  }
  bool point = false;
  bool value = false;
  for (GObj* at = sketch != nullptr ? At(sketch->firstObject) : nullptr; at != nullptr;
       at = At(at->next)) {
    if (at->generation != stamp) continue;
    candidates.push_back(at->self);
    // A point has to be shown and defined to count, while a value counts either way.
    if (IsPoint(at) && at->hidden == 0 && at->defined) point = true;
    if (IsValue(at)) value = true;
  }
  switch (selectionStatus) {
    case kIterStatusOnlyPoints:
      return point ? 0 : kMessageOnlyPoints;
    case kIterStatusNoPoints:
      return value ? 0 : kMessageNoPoints;
    default:
      // A mixed selection needs both kinds: the message names the missing one, or the mixed case
      // when neither is there.
      if (!value) return point ? kMessageNoPoints : kMessageMixed;
      return point ? 0 : kMessageOnlyPoints;
  }
}

// Destroys the rule held in preview, so a finished iteration must not be stored there.
// RebuildPreview puts a final rule in finalRule instead.
void IterateGrid::Free() {
  if (GObj* rule = At(preview)) DestroyIteration(*sketch, rule);
  preview = kNoObject;
  candidates.clear();
  preImages.clear();
  images.clear();
  cells.clear();
  dialogOpen = false;
}

bool IterateGrid::PickTest(const GObj* obj) const {
  // The test on dialogOpen also guards the index below, since Free empties preImages and clears
  // the flag together.
  if (!dialogOpen || obj == nullptr) return false;
  if (std::find(candidates.begin(), candidates.end(), obj->self) == candidates.end()) return false;
  const GObj* pre = At(preImages[static_cast<size_t>(currentPreImage)]);
  // Candidates hold dependents of other kinds too, so the picked object must also match the
  // current pre-image: a point for a point, a value for a value.
  return IsPoint(pre) ? IsPoint(obj) : IsValue(obj);
}

int32_t IterateGrid::PickHighlight(const GObj* obj) {
  const GObj* pre = At(preImages[static_cast<size_t>(currentPreImage)]);
  int32_t code = kIterStatusClear;
  if (obj != nullptr) {
    if (IsPoint(obj) && IsPoint(pre)) {
      code = kIterStatusPointImage;
    } else if (IsValue(obj) && IsValue(pre)) {
      code = kIterStatusValueImage;
    } else {
      // A kind that does not fit repeats the message about the selection as a whole.
      code = selectionStatus;
    }
  }
  SetStatus(code);
  return code;
}

void IterateGrid::PickAccept(GObj* obj) {
  if (!PickTest(obj)) return;
  std::vector<ObjRef>& slots = images[static_cast<size_t>(currentMap - 1)];
  // Within one map an object may be the image of one pre-image only. Picking B for the second
  // pre-image while the first already has it empties the first slot. The cell of slot j is in
  // column j + 2.
  for (size_t j = 0; j < slots.size(); ++j) {
    if (slots[j] == obj->self && static_cast<int32_t>(j) != currentPreImage) {
      slots[j] = kNoObject;
      InvalidateCell(RowOfMap(currentMap), static_cast<int32_t>(j) + 2);
    }
  }
  slots[static_cast<size_t>(currentPreImage)] = obj->self;
  InvalidateCell(RowOfMap(currentMap), currentPreImage + 2);
  // The order matters: the preview is rebuilt from the new slot, then the cursor moves on, and the
  // controls are updated last from the preview's results.
  RebuildPreview(false);
  MoveToNextCell();
  SelectCurrentPreImage();
  SyncControls();
}

// Replaces the preview by a rule built from the current maps, or builds the lasting one when final
// is set. On failure no preview remains, the result flags are false and the status tells why.
bool IterateGrid::RebuildPreview(bool final) {
  if (GObj* old = At(preview)) DestroyIteration(*sketch, old);
  preview = kNoObject;
  previewPointImages = previewNonPointImages = previewValueImages = previewTable = false;

  const size_t p = preImages.size();
  std::vector<std::vector<GObj*>> maps;
  std::vector<GObj*> identity;
  for (ObjRef ref : preImages) identity.push_back(At(ref));
  for (const std::vector<ObjRef>& slots : images) {
    std::vector<GObj*> group;
    // An empty slot stands for the pre-image itself, so a map with only empty slots equals the
    // identity and is left out.
    for (size_t j = 0; j < p; ++j) {
      GObj* image = At(slots[j]);
      group.push_back(image != nullptr ? image : identity[j]);
    }
    // A map equal to an earlier one (or to no map at all) adds nothing.
    if (group == identity || std::find(maps.begin(), maps.end(), group) != maps.end()) continue;
    maps.push_back(group);
  }
  if (maps.empty()) {
    SetStatus(kIterStatusIdentity);
    return false;
  }
  // The request expects one flat list, first the pre-images and then each map's images in the same
  // order: two pre-images and two maps give 6 pointers. The list has to live until CreateIteration
  // returns.
  std::vector<GObj*> objects = identity;
  for (const auto& group : maps) objects.insert(objects.end(), group.begin(), group.end());

  // Setting the same seed before each build makes random choices drawn from it repeat, so changing
  // the depth does not reshuffle them.
  SetInteriorColorSeed(seed);
  IterationRequest request;
  request.maps = static_cast<int32_t>(maps.size());
  request.preImages = static_cast<int32_t>(p);
  request.objects = objects.data();
  request.depthValue = At(depthValue);
  request.depth = dialog.depth;
  request.finalOnly = dialog.controls[kIterFinalOnly].value;
  request.keepOnlyNonPoints = dialog.controls[kIterNonPointOnly].value;
  request.makeTable = dialog.controls[kIterTable].value;
  request.randomMode = dialog.controls[kIterRandom].value;
  request.preview = !final;
  const IterationResult result =
      sketch != nullptr ? CreateIteration(*sketch, request) : IterationResult{};
  if (result.rule == nullptr) {
    SetStatus(kIterStatusNoMemory);
    return false;
  }
  if (!final) preview = result.rule->self;
  finalRule = final ? result.rule->self : kNoObject;
  previewPointImages = result.pointImages;
  previewNonPointImages = result.nonPointImages;
  previewValueImages = result.valueImages;
  previewTable = result.tableMade;
  const int32_t depth = AsIterationRule(result.rule)->depth;
  // A rule shallower than requested lowers the dialog's depth to what was reached, unless the
  // depth comes from a value object.
  if (request.depthValue == nullptr && depth < dialog.depth) {
    dialog.depth = depth;
    SetStatus(kIterStatusNoMemory);
  } else {
    SetStatus(kIterStatusDepth);
    // SetStatus takes the depth from the preview, which does not exist in a final build, so the
    // text is made again with the new rule's depth.
    status = IterateStatusText(kIterStatusDepth, depth);
  }
  return true;
}

void IterateGrid::SetControl(int32_t control, bool enabled) {
  IterateControlState& c = dialog.controls[static_cast<size_t>(control)];
  // The changed mark is set only when the state flips, so repeated calls with the same state leave
  // it alone.
  if (c.enabled == enabled) return;
  c.enabled = enabled;
  c.changed = true;
}

// Must follow RebuildPreview, because it reads the preview rule and the flags of what was made.
// The result is true when at least one control was enabled or disabled.
bool IterateGrid::SyncControls() {
  const auto before = dialog.controls;
  const GObj* rule = At(preview);
  SetControl(kIterDepthText, rule != nullptr);
  bool differs = false;
  // New maps are appended, so only the last one can still be waiting for images. Adding another is
  // allowed once it sends at least one pre-image to a different object.
  const std::vector<ObjRef>& last = images.back();
  for (size_t j = 0; j < last.size(); ++j) {
    if (last[j] != kNoObject && last[j] != preImages[j]) differs = true;
  }
  SetControl(kIterAddMap, differs);
  SetControl(kIterRemoveMap, MapCount() > 1);
  SetControl(kIterRandom, rule != nullptr && AsIterationRule(rule)->randomTable != nullptr);
  SetControl(kIterNonPointOnly, previewPointImages && previewNonPointImages);
  SetControl(kIterTable, previewValueImages);
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].enabled != dialog.controls[i].enabled) return true;
  }
  return false;
}

std::vector<int32_t> IterateGrid::MapsWithRows() const {
  std::vector<int32_t> maps;
  const int32_t m = MapCount();
  // Up to four maps all have rows; beyond that only the last four do, so 6 maps give 3, 4, 5 and
  // 6.
  for (int32_t k = m < 5 ? 1 : m - 3; k <= m; ++k) maps.push_back(k);
  return maps;
}

// After the last pre-image the cursor goes to the map one lower in the list, and from the lowest
// back to the highest: with maps 1 to 3 it visits 3, 2, 1, then 3 again. A map without a row also
// leads to the highest.
void IterateGrid::MoveToNextCell() {
  if (++currentPreImage < PreImageCount()) return;
  currentPreImage = 0;
  const std::vector<int32_t> maps = MapsWithRows();
  auto it = std::find(maps.begin(), maps.end(), currentMap);
  currentMap = it == maps.begin() || it == maps.end() ? maps.back() : *(it - 1);
}

// The exact reverse of MoveToNextCell: past the first pre-image it goes one map higher, and from
// the highest to the lowest.
void IterateGrid::MoveToPreviousCell() {
  if (--currentPreImage >= 0) return;
  currentPreImage = PreImageCount() - 1;
  const std::vector<int32_t> maps = MapsWithRows();
  auto it = std::find(maps.begin(), maps.end(), currentMap);
  currentMap = it == maps.end() || it + 1 == maps.end() ? maps.front() : *(it + 1);
}

void IterateGrid::SelectCurrentPreImage() {
  ClearSelection(*sketch);
  if (currentPreImage < 0 || currentPreImage >= PreImageCount()) return;
  if (GObj* pre = At(preImages[static_cast<size_t>(currentPreImage)])) SelectObject(*sketch, pre);
}

void IterateGrid::SetStatus(int32_t code) {
  // The preview's depth is preferred over the dialog's, since a depth value or a shortened build
  // can make them differ.
  status = IterateStatusText(
      code, At(preview) != nullptr ? AsIterationRule(At(preview))->depth : dialog.depth);
  statusCode = code;
  statusChanged = true;
}

void IterateGrid::OnCommand(int32_t command) {
  auto enabled = [this](int32_t control) {
    return dialog.controls[static_cast<size_t>(control)].enabled;
  };
  auto rebuild = [this] {
    RebuildPreview(false);
    SyncControls();
  };
  switch (command) {
    case kCmdAddMap:
      if (enabled(kIterAddMap)) Apply(true, false);
      break;
    case kCmdRemoveMap:
      if (enabled(kIterRemoveMap)) Apply(false, true);
      break;
    case kCmdAllImages:
    case kCmdNonPointOnly:
      if (command == kCmdNonPointOnly && !enabled(kIterNonPointOnly)) break;
      // All images and non-point images only are two states of one choice, so both values are
      // written together.
      dialog.controls[kIterAllImages].value = command == kCmdAllImages;
      dialog.controls[kIterNonPointOnly].value = command == kCmdNonPointOnly;
      rebuild();
      break;
    case kCmdToggleTable:
      if (!enabled(kIterTable)) break;
      dialog.controls[kIterTable].value = !dialog.controls[kIterTable].value;
      rebuild();
      break;
    case kCmdSimilar:
    case kCmdRandom:
      if (command == kCmdRandom && !enabled(kIterRandom)) break;
      dialog.controls[kIterSimilar].value = command == kCmdSimilar;
      dialog.controls[kIterRandom].value = command == kCmdRandom;
      // Choosing random again draws a new seed and so a new arrangement; choosing similar keeps
      // the seed.
      if (command == kCmdRandom) seed = NewSeed();
      rebuild();
      break;
    case kCmdDepthUp:
    case kCmdDepthDown: {
      // With a depth value the object sets the depth, so the step only shows a message.
      if (depthValue != kNoObject) {
        SetStatus(kIterStatusFixedDepth);
        break;
      }
      // std::clamp needs its lower bound not above the upper one, hence the max. At a limit the
      // depth does not change and the rebuild is skipped.
      const int32_t depth = std::clamp(dialog.depth + (command == kCmdDepthUp ? 1 : -1),
                                       dialog.minDepth, std::max(dialog.maxDepth, dialog.minDepth));
      if (depth == dialog.depth) break;
      dialog.depth = depth;
      rebuild();
      break;
    }
    case kCmdShowAll:
    case kCmdFinalOnly:
      dialog.controls[kIterShowAll].value = command == kCmdShowAll;
      dialog.controls[kIterFinalOnly].value = command == kCmdFinalOnly;
      rebuild();
      break;
    case kCmdPreviousPreImage:
      // The count is added before subtracting so the remainder stays non-negative: from 0 with 3
      // pre-images, (0 + 3 - 1) % 3 is 2.
      currentPreImage = (currentPreImage + PreImageCount() - 1) % PreImageCount();
      break;
    case kCmdNextPreImage:
      currentPreImage = (currentPreImage + 1) % PreImageCount();
      break;
    case kCmdMapAbove:
    case kCmdMapBelow: {
      const std::vector<int32_t> maps = MapsWithRows();
      const auto n = static_cast<int32_t>(maps.size());
      auto it = std::find(maps.begin(), maps.end(), currentMap);
      const int32_t index = it == maps.end() ? 0 : static_cast<int32_t>(it - maps.begin());
      // Stepping by n - 1 modulo n is one step back, so both directions wrap round; above means
      // the next higher map number.
      currentMap = maps[static_cast<size_t>((index + (command == kCmdMapAbove ? 1 : n - 1)) % n)];
      break;
    }
    case kCmdNextCell:
      MoveToNextCell();
      break;
    case kCmdPreviousCell:
      MoveToPreviousCell();
      break;
    case kCmdClearCell:
      images[static_cast<size_t>(currentMap - 1)][static_cast<size_t>(currentPreImage)] = kNoObject;
      InvalidateCell(RowOfMap(currentMap), currentPreImage + 2);
      rebuild();
      break;
    default:
      return;
  }
  // Reached after refused commands too, while an unknown command has already returned and changes
  // nothing.
  statusChanged = true;
  SelectCurrentPreImage();
}

void IterateGrid::Apply(bool addMap, bool removeMap) {
  if (addMap) {
    // Empty slots become explicit pre-images before a new map is added. This does not alter the
    // maps, as RebuildPreview reads an empty slot the same way, and it leaves empty slots only in
    // the new map.
    for (size_t k = 0; k < images.size(); ++k) {
      for (size_t j = 0; j < preImages.size(); ++j) {
        if (images[k][j] != kNoObject) continue;
        images[k][j] = preImages[j];
      }
    }
    images.emplace_back(preImages.size(), kNoObject);
    currentMap = MapCount();
    currentPreImage = 0;
    // Going from one map to two limits the depth: the maximum changes and the current depth is cut
    // to 3 at most, so 5 becomes 3 and 2 stays.
    if (MapCount() == 2) {
      if (dialog.controls[kIterNonPointOnly].enabled) {
        dialog.controls[kIterNonPointOnly].value = true;
        dialog.controls[kIterAllImages].value = false;
      }
      dialog.maxDepth = kMaxMultiMapDepth;
      dialog.depth = std::min(dialog.depth, 3);
    }
  } else if (removeMap && MapCount() > 1) {
    images.erase(images.begin() + (currentMap - 1));
    currentPreImage = 0;
    // Removing the last of three maps moves the cursor from 3 to 2; removing an earlier one keeps
    // the number, which now names the map that followed.
    currentMap = std::min(currentMap, MapCount());
    if (MapCount() == 1) {
      dialog.controls[kIterNonPointOnly].value = false;
      dialog.controls[kIterAllImages].value = true;
      dialog.maxDepth = MaxIterationImages();
    }
    SetStatus(kIterStatusClear);
  }
  // One to four maps take two rows besides their own, so 4 maps give 6. More maps give 7, however
  // many there are.
  rows = MapCount() > 4 ? 7 : MapCount() + 2;
  InvalidateAll();
  // Skips a single rebuild and resets itself, so the next call builds the preview again.
  if (skipPreviewOnce) {
    skipPreviewOnce = false;
  } else {
    RebuildPreview(false);
  }
  SyncControls();
}

GObj* IterateGrid::Finish(bool iterate) {
  GObj* rule = nullptr;
  if (iterate) {
    // Reset first, because RebuildPreview returns early without touching it when the maps change
    // nothing or creation fails; an older handle would then pass for the new rule.
    finalRule = kNoObject;
    RebuildPreview(true);
    rule = At(finalRule);
    if (rule != nullptr) {
      ClearSelection(*sketch);
      for (GObj* at = sketch != nullptr ? At(sketch->firstObject) : nullptr; at != nullptr;
           at = At(at->next)) {
        // Images of the new rule are recognised by having it as the parent at index 1; those
        // hidden or undefined are not selected.
        if (IsIteratedImage(at) && ParentAt(*sketch, at, 1) == rule && at->hidden == 0 &&
            at->defined) {
          SelectObject(*sketch, at);
        }
      }
    }
  } else {
    if (GObj* old = At(preview)) DestroyIteration(*sketch, old);
    preview = kNoObject;
    ClearSelection(*sketch);
    // Selects in the order the user chose, so the pre-images follow one another as before the
    // command.
    for (ObjRef ref : preImages) {
      if (GObj* pre = At(ref)) SelectObject(*sketch, pre);
    }
  }
  // Safe for the finished rule, since preview is already empty on both branches and only the lists
  // are left to clear.
  Free();
  return rule;
}

}  // namespace vel
