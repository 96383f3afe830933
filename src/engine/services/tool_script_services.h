#pragma once
// Tool scripts: the givens a construction tool asks the user for, in order,
// and the steps it builds from them. The pointer's construction tools load
// a built-in script by number (or the custom tool being applied), offer
// each given as the user points at it, and have the steps that a new given
// completes built at once. The custom-tools library owns the scripts; until it
// installs itself there are none, and the tools refuse to start.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

struct GObj;
struct Sketch;

// GivenCount of a script that takes points until the user closes it.
inline constexpr int32_t kOpenEndedGivens = -1;

// Results of building steps.
inline constexpr int32_t kToolStepsParentsNotDistinct = 202;
inline constexpr int32_t kToolNoGivenLeft = 203;

// One object a script's step produced. flags are those of creation lists
// (creation_list.h): new, an existing identical object reused, or a hidden
// one shown again. result marks what the construction selects when done.
struct ToolStepResult {
  GObj* object = nullptr;
  uint32_t flags = 0;
  bool result = false;
};

class ToolScript {
 public:
  virtual ~ToolScript() = default;
  // The number of givens, or kOpenEndedGivens.
  virtual int32_t GivenCount() const = 0;
  // The genus the given must have (every given of an open-ended script).
  virtual int32_t GivenGenus(int32_t index) const = 0;
  // Builds the steps that given `index` completes in the sketch, reading
  // givens[0..index]; appends what it built to *built. 0, kToolStepsParentsNotDistinct, or
  // 100 when memory runs out; on a failure nothing it built is left.
  virtual int32_t InstantiateSteps(Sketch& sketch, int32_t index, const std::vector<GObj*>& givens,
                                   std::vector<ToolStepResult>* built) = 0;
  // Open-ended scripts: the steps that closing builds over all the givens.
  virtual int32_t InstantiateClosingSteps(Sketch& /*sketch*/, const std::vector<GObj*>& /*givens*/,
                                          std::vector<ToolStepResult>* /*built*/) {
    return kToolNoGivenLeft;
  }
  // The name of the step in the history; empty for the name of the
  // constructed genus.
  virtual std::u16string Name() const { return {}; }
  // Where given `index` stands among the givens of the script's source (a
  // custom tool lists givens matched by label that the user never clicks).
  virtual int32_t SourceGivenIndex(int32_t index) const { return index; }
};

class ToolScriptServices {
 public:
  virtual ~ToolScriptServices() = default;
  // Built-in script `index` (its number - 1) for a tool that builds objects
  // of `genus`; null when there is no such script.
  virtual std::unique_ptr<ToolScript> LoadBuiltInScript(int32_t /*index*/, int32_t /*genus*/) {
    return nullptr;
  }
  // The custom tool being applied to the sketch; null while none is.
  virtual std::unique_ptr<ToolScript> LoadCustomTool(Sketch& /*sketch*/) { return nullptr; }
};

ToolScriptServices& ToolScriptSvc();

}  // namespace vel
