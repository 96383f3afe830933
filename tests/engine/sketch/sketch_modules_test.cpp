// A sketch keeps the modules it was made with: what code on it asks
// reaches its own program's answers, whichever modules are in force.
#include <gtest/gtest.h>

#include <vector>

#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_hooks.h"

namespace vel {
namespace {

// Hands out a reference to its own member, so it has to outlive its use by the modules. The
// traceFade value tells which of two instances answered.
class Defaults final : public DocumentServices {
 public:
  explicit Defaults(int32_t fade) { defaults_.traceFade = fade; }
  const SketchDefaults& CurrentSketchDefaults() override { return defaults_; }

 private:
  SketchDefaults defaults_;
};

// Keeps the sketch pointer as a bare value. After a kDestroying notice it no longer points to a
// live sketch and must not be followed.
class Notices final : public SketchNoticeSubscriber {
 public:
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    heard.push_back({sketch, notice});
  }
  std::vector<std::pair<Sketch*, SketchNotice>> heard;
};

// Serves only through its address, which the test compares.
void PlaceNowhere(Sketch&, GObj*) {}

TEST(SketchModules, ASketchReachesTheModulesItWasMadeWithNotThoseInForce) {
  Modules own;
  Defaults ownDefaults(7);
  own.Service<DocumentServices>().Install(&ownDefaults);
  Notices ownNotices;
  own.Subscribers<SketchNoticeSubscriber>().Add(&ownNotices);
  own.Hooks<UndoHooks>().Set(&UndoHooks::placeAtOwnPosition, &PlaceNowhere);

  Modules other;
  Defaults otherDefaults(3);
  other.Service<DocumentServices>().Install(&otherDefaults);
  Notices otherNotices;
  other.Subscribers<SketchNoticeSubscriber>().Add(&otherNotices);
  // Puts the other modules in force until the end of the test, so a creation that asked them would
  // read a traceFade of 3 instead of 7.
  ModulesScope inForce(other);

  Sketch* sketch = CreateSketch(nullptr, own);
  ASSERT_NE(sketch, nullptr);
  EXPECT_EQ(&sketch->modules, &own);
  // Made from its own program's defaults.
  EXPECT_EQ(sketch->defaults.traceFade, 7);
  EXPECT_EQ(&sketch->modules.Service<DocumentServices>().Get(), &ownDefaults);
  EXPECT_EQ(GetUndoHooks(*sketch).placeAtOwnPosition, &PlaceNowhere);

  DestroySketch(sketch);
  ASSERT_EQ(ownNotices.heard.size(), 1u);
  EXPECT_EQ(ownNotices.heard[0].second, SketchNotice::kDestroying);
  EXPECT_TRUE(otherNotices.heard.empty());

  // The subscribers are declared after their modules and are destroyed first, so they are taken
  // out before that happens.
  own.Subscribers<SketchNoticeSubscriber>().Remove(&ownNotices);
  other.Subscribers<SketchNoticeSubscriber>().Remove(&otherNotices);
}

}  // namespace
}  // namespace vel
