/*
 * Presents a custom tool as a ToolScript that takes its givens one at a time. MakeCustomToolScript
 * matches the automatic givens by label once and fixes them in the script; the remaining ones are
 * numbered afresh as the user's givens. InstantiateSteps waits for the last of these, then builds
 * the tool's steps in one run through a ToolInstantiation, whose mapping links step numbers to
 * sketch objects. A failed run disposes of what it built, so the caller sees either the full
 * result or none.
 */
#include "custom_tools/custom_tool_script.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/string_lists.h"
#include "custom_tools/custom_tool.h"
#include "custom_tools/tool_application.h"
#include "custom_tools/tool_instantiation.h"
#include "engine/base/status.h"
#include "engine/base/string_list.h"
#include "engine/objects/creation_list.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kUntitledToolEntry = 1;

uint32_t CreationFlags(uint16_t stepFlags) {
  // Reshown is tested first, so a step carrying both flags is listed as reshown. The rollback in
  // InstantiateSteps hands the same value to DisposeCreationEntry.
  if ((stepFlags & kStepReshown) != 0) return kShownForList;
  if ((stepFlags & kStepReused) != 0) return kExistingObject;
  return kCreatedForList;
}

// The steps of the tool as the script reads them: the step index of every
// given and which steps are hidden (intermediate) ones.
struct ToolShape {
  std::vector<int32_t> givenStep;  // by given index
  std::vector<bool> hiddenStep;    // by step index
};

ToolShape ReadShape(Sketch* tool) {
  ToolShape shape;
  const ToolRecord& record = tool->tool;
  for (const ToolGiven& given : record.givens) {
    const auto at = std::find(record.steps.begin(), record.steps.end(), given.object);
    // A given that is not among the steps is kept as -1, so the list stays aligned with the given
    // indexes; InstantiateSteps later rejects it.
    shape.givenStep.push_back(
        at == record.steps.end() ? -1 : static_cast<int32_t>(at - record.steps.begin()));
  }
  for (ObjRef step : record.steps) {
    const GObj* obj = tool->At(step);
    // A step whose object is missing counts as hidden.
    shape.hiddenStep.push_back(obj == nullptr || obj->hidden != 0);
  }
  return shape;
}

class CustomToolScript : public ToolScript {
 public:
  CustomToolScript(Sketch* tool, ToolShape shape, std::vector<ObjRef> automatic)
      : tool_(tool), shape_(std::move(shape)), automatic_(std::move(automatic)) {
    const ToolRecord& record = tool->tool;
    for (int32_t i = 0; i < record.GivenCount(); ++i) {
      // Reads the member, since the parameter has been moved from. If given 1 of four was matched
      // automatically, userGivens_ becomes 0, 2, 3, and the script's index 1 means the tool's
      // given 2.
      if (automatic_[static_cast<size_t>(i)] == kNoObject) userGivens_.push_back(i);
    }
  }

  int32_t GivenCount() const override { return static_cast<int32_t>(userGivens_.size()); }
  int32_t GivenGenus(int32_t index) const override {
    if (index < 0 || index >= GivenCount()) return 0;
    return tool_->tool.givens[static_cast<size_t>(userGivens_[static_cast<size_t>(index)])].genus;
  }
  int32_t SourceGivenIndex(int32_t index) const override {
    if (index < 0 || index >= GivenCount()) return -1;
    return userGivens_[static_cast<size_t>(index)];
  }
  std::u16string Name() const override {
    if (!tool_->name.empty()) return tool_->name;
    const char16_t* untitled = ListStringText(StringList::ShortText, kUntitledToolEntry);
    return untitled != nullptr ? untitled : u"";
  }

  int32_t InstantiateSteps(Sketch& target, int32_t index, const std::vector<GObj*>& givens,
                           std::vector<ToolStepResult>* built) override {
    // The steps are built together once every given is there.
    if (index + 1 < GivenCount() || static_cast<int32_t>(givens.size()) < GivenCount()) {
      return kStatusOk;
    }
    ToolInstantiation record;
    if (!ToolInstantiation::Init(&record, tool_, false, true)) return kStatusOutOfMemory;
    const ToolRecord& tool = tool_->tool;
    // Seeds every given's step, the user's with kNoObject for the moment, and checks the step
    // numbers, so the next loop can index without checking. A bad given returns here, before the
    // target has been touched.
    for (int32_t i = 0; i < tool.GivenCount(); ++i) {
      const int32_t step = shape_.givenStep[static_cast<size_t>(i)];
      if (step < 0 || step >= static_cast<int32_t>(record.mapping.size())) {
        return kToolStepsParentsNotDistinct;
      }
      record.mapping[static_cast<size_t>(step)] =
          StepMapping{automatic_[static_cast<size_t>(i)], kStepReused, 0};
    }
    for (size_t k = 0; k < userGivens_.size(); ++k) {
      const int32_t step = shape_.givenStep[static_cast<size_t>(userGivens_[k])];
      // Replaces only the object; the kStepReused flag set above has to stay.
      record.mapping[static_cast<size_t>(step)].object = givens[k]->self;
    }
    const size_t from = built->size();
    int32_t result = kStatusOk;
    // The loop leaves by break and not by return, so the saved creation context is put back on
    // failure too.
    const int32_t mode = target.creationContext;
    target.creationContext = kToolModeApply;
    // Starts after the givens, which are mapped already, so the tool's givens must occupy its
    // first steps.
    for (int32_t step = record.givenCount; step < record.stepEnd; ++step) {
      GObj* made = nullptr;
      result =
          InstantiateToolSteps(target, &record, tool.steps[static_cast<size_t>(step)], &made, true);
      if (result != kStatusOk || made == nullptr) {
        // Success without an object is turned into a failure, so the rollback below runs for it as
        // well.
        if (result == kStatusOk) result = kStatusOutOfMemory;
        break;
      }
      const StepMapping& mapped = record.mapping[static_cast<size_t>(step)];
      // What is not a plain reuse takes its place in the sketch now.
      if (mapped.flags != kStepReused) GObj::Recompute(target, made, nullptr, true);
      built->push_back(ToolStepResult{made, CreationFlags(mapped.flags),
                                      !shape_.hiddenStep[static_cast<size_t>(step)]});
    }
    target.creationContext = mode;
    if (result != kStatusOk) {
      // Nothing of a failed application stays.
      while (built->size() > from) {
        const ToolStepResult step = built->back();
        built->pop_back();
        DisposeCreationEntry(target, step.object, step.flags);
      }
      // Dropped so that nothing is left waiting on objects just disposed of; only a successful run
      // regenerates the pending derivatives.
      record.pendingDerivatives.clear();
      return result;
    }
    RegeneratePendingDerivatives(target, &record);
    return kStatusOk;
  }

 private:
  // A plain pointer that the script does not own: the tool must outlive it, and its steps must not
  // change, because shape_ was read only once.
  Sketch* tool_;
  ToolShape shape_;
  std::vector<ObjRef> automatic_;  // by given index; none for the user's
  std::vector<int32_t> userGivens_;
};

}  // namespace

std::unique_ptr<ToolScript> MakeCustomToolScript(Sketch& sketch, Sketch* tool) {
  if (tool == nullptr || tool->tool.GivenCount() <= 0 ||
      tool->tool.GivenCount() >= kMaxToolGivens) {
    return nullptr;
  }
  ToolShape shape = ReadShape(tool);
  // Automatic givens are matched by label in the sketch, once.
  ToolInstantiation record;
  if (!ToolInstantiation::Init(&record, tool, false, false)) return nullptr;
  int32_t missing = 0;
  // The matches land in the record's mapping by step. Any missing one is reported to the user and
  // no script is made.
  AutoMatchGivens(sketch, &record, &missing, true);
  if (missing > 0) {
    ShowMissingToolGivens(tool, record);
    return nullptr;
  }
  // Turns the matches from step order into given order. An entry left at kNoObject marks a given
  // the user has to supply.
  std::vector<ObjRef> automatic(static_cast<size_t>(tool->tool.GivenCount()), kNoObject);
  for (int32_t i = 0; i < tool->tool.GivenCount(); ++i) {
    const int32_t step = shape.givenStep[static_cast<size_t>(i)];
    if (step >= 0 && step < static_cast<int32_t>(record.mapping.size())) {
      automatic[static_cast<size_t>(i)] = record.mapping[static_cast<size_t>(step)].object;
    }
  }
  auto script = std::make_unique<CustomToolScript>(tool, std::move(shape), std::move(automatic));
  // When every given was matched automatically there is nothing left to ask for, and the tool does
  // not become a script.
  if (script->GivenCount() == 0) return nullptr;
  return script;
}

}  // namespace vel
