#pragma once
// Creating motions: for a chain of objects (Animate and animate buttons),
// from an animate button's per-target records, for a move button's target
// and destination pairs.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/status.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"
#include "interaction/motion_params.h"
#include "interaction/running_motion.h"

namespace vel {

struct Sketch;

// Each works on the objects of the sketch it is given.

// New, not yet started records for the chain (linked through
// nextInChain), chained through their chainLink; null when nothing moves.
RunningMotion* CreateMotionsForObjects(Sketch& sketch, GObj* chain);
// One record per motion the chain would get, with its target: the
// starting form of a new animate button. False (outputs cleared) when the
// chain gives no motion.
bool BuildSelectionMotionParams(Sketch& sketch, GObj* chain, std::vector<ObjRef>* targets,
                                std::vector<MotionParams>* params);
void ApplyMotionParams(Sketch& sketch, RunningMotion* record, const MotionParams& params);
// The k-th motion of the chain (through chainLink) takes the record of the
// k-th target when that is its target, else of the first target that is.
void ApplyButtonMotionParams(Sketch& sketch, const std::vector<ObjRef>& targets,
                             RunningMotion* motions, const std::vector<MotionParams>& params);

// An animate button's press: creates the motions of its targets, applies
// the records (after SyncMotionParamUnits) and starts them with the
// button. Returns the number started; *code the last start code met.
int32_t StartAnimateMotions(Sketch& sketch, GObj* button, const std::vector<ObjRef>& targets,
                            std::vector<MotionParams>* params, Status* code);

// Move speed codes: 0 slow, 1 medium, 2 fast, 3 instant.
inline constexpr int32_t kMoveInstant = 3;
// A move button's press: one move motion per (target, destination) pair,
// all arriving together. 0, or an engine message code (104, 107-111). An
// instant move jumps on its second tick and ends on the third, also on a
// paused sketch, so a series waiting for it always goes on.
Status StartMoveMotions(Sketch& sketch, const std::vector<std::pair<ObjRef, ObjRef>>& pairs,
                        int32_t speedCode, GObj* button, bool follow);

// Touch: a motion for the objects under a contact (touch_contacts.h).
Status StartTouchMotion(Sketch& sketch, PointD point, const std::vector<ObjRef>& objects,
                        int32_t contactId, RunningMotion** out);
void UpdateTouchMotion(Sketch& sketch, PointD point, RunningMotion* record);

}  // namespace vel
