#include "constructions/picture_sampling.h"

namespace vel {
namespace {

PictureSamplerServices& Installed() {
  static PictureSamplerServices services;
  return services;
}

}  // namespace

const PictureSamplerServices& PictureSampling() {
  return Installed();
}

void SetPictureSamplerServices(const PictureSamplerServices& services) {
  Installed() = services;
}

}  // namespace vel
