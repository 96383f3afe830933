#pragma once
// Checking a pair of points as a custom transformation: the image must be
// built from the pre-image (a point), both in the sketch and of one class.
// Defining (mode 0) and applying (mode 1) also move the pre-image over the
// window to see that the image follows it, and ask the user when it does
// not; reading (mode 2) shows nothing.
#include <cstdint>
#include <vector>

namespace vel {

struct GObj;
struct Sketch;

enum TransformChainMode : int32_t {
  kTransformChainDefine = 0,
  kTransformChainApply = 1,
  kTransformChainRead = 2,
};

// Engine messages of the checks, all titled "自定义变换".
inline constexpr int32_t kMsgTransformPointsGone = 445;
inline constexpr int32_t kMsgTransformPointsUnrelated = 444;
inline constexpr int32_t kMsgTransformNeverDefinedDefine = 446;
inline constexpr int32_t kMsgTransformNeverDefinedApply = 447;
inline constexpr int32_t kMsgTransformSinglePointDefine = 448;
inline constexpr int32_t kMsgTransformSinglePointApply = 449;

// X the candidate image, Y the candidate pre-image. With `swapped` given,
// a pair in the other order is accepted: *image and *preImage are
// exchanged and *swapped set. `chain` (or null) gets the pre-image, the
// objects between them in sketch order and the image last. False when the
// pair fails or the user declines.
bool DeriveTransformChain(Sketch& sketch, bool* swapped, GObj** image, GObj** preImage,
                          int32_t mode, std::vector<GObj*>* chain);

}  // namespace vel
