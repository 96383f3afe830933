#pragma once
// Custom transformations as commands: defining one from two selected points
// (Transform ▸ 创建自定义变换), applying one to the selection (the Transform
// menu's items 3201 + i and Ctrl+1..9), editing the list in the editor the
// program installs, and the state of the Edit item, which also rebuilds the
// menu's section of transformations.
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class MenuModel;
class Modules;
struct CustomTransform;
struct Sketch;

inline constexpr uint32_t kFirstCustomTransformItemId = 3201;
inline constexpr int32_t kMaxCustomTransformItems = 256;
inline constexpr int32_t kMsgTransformNameTaken = 450;
inline constexpr int32_t kMsgTransformOfChainObject = 442;
inline constexpr int32_t kMsgTransformOfChainObjects = 443;

enum CustomTransformKind : int32_t {
  kCustomTransformOrdinary = 0,
  kCustomTransformColorCopy = 1,
  kCustomTransformColorPoints = 2,
};

// The editor's working lists: the names and, per entry, the node it began
// as (in the order shown). The editor reorders, renames and deletes
// entries; its callbacks are the two below. The name dialog and the
// editor are the program's (`CommandDialogs`).
struct CustomTransformEditorState {
  std::vector<std::u16string> names;
  std::vector<CustomTransform*> nodes;
  CustomTransform* highlighted = nullptr;
};

// Action 73.
void CreateCustomTransformCommand(Sketch* sketch, int32_t kind);
// Applies transformation i of the sketch to its selection.
void ApplyCustomTransform(Sketch* sketch, int32_t i);
// Action 74.
void EditCustomTransformsCommand(Sketch* sketch, int32_t argument);
// The editor's callbacks: selecting an entry highlights its pair (and
// takes the highlight off the previous one); a rename to spaces only is
// refused (false) and the old name stays.
void HighlightTransformPair(CustomTransformEditorState* state, int32_t entry);
bool ValidateTransformRename(CustomTransformEditorState* state, int32_t entry,
                             const std::u16string& name);

// A menu id of the section, as the frame receives it: applies the
// transformation when the section shows that many items. False for ids
// outside 3201..3456.
bool RunCustomTransformItem(Sketch* sketch, uint32_t id);
// The names the section shows now.
const std::vector<std::u16string>& TransformSectionNames();
// An item's text: the name with "&" doubled and, for the first nine,
// "\tCtrl+<digit>".
std::u16string TransformSectionItemText(const std::u16string& name, int32_t index);

// The section in the menus: at the place of the row of record 138, the
// items of the last rebuild come out and the current names go in (after a
// separator when the menu holds items before them), greyed unless enabled.
// A transformation with a point out of the sketch has no item; its id and
// Ctrl+digit stay its own, so the others keep theirs.
// The number of items the section shows.
int32_t RebuildTransformSectionItems(MenuModel& model, bool enabled);

// Fills actions 73 and 74 and state handler 21.
void InstallCustomTransformCommands(Modules& modules);

}  // namespace vel
