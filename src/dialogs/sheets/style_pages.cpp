/*
 * Builds four smaller pages for opacity, angle markers, axes and tables. Each constructor lays out
 * controls and tags them with ids, by which the base class pairs them with the block's fields. The
 * axis and table pages add nothing beyond that. The marker page also hides groups that do not
 * apply, and the opacity page keeps a slider and an edit in step above a minimum that depends on
 * the object.
 */
#include "dialogs/sheets/style_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/smart_edit.h"
#include "engine/base/object_class.h"
#include "engine/sketch/gobj.h"
#include "properties/style_page_rows.h"

namespace vel {
namespace {

constexpr int32_t kOpacityEditId = 1440;
constexpr int32_t kOpacityBarId = 1286;
// Used by two pages: the polygon boundary box on the opacity page and the tracing box on the table
// page. Each page holds only one of them.
constexpr int32_t kBoundaryId = 1159;
constexpr int32_t kStrokesId = 1384;
// The four shapes take 1386 to 1389 in caption order.
constexpr int32_t kFirstShapeId = 1386;
constexpr int32_t kTicksGroupId = 1724;

// A column of radio buttons with consecutive ids from `first`, one group.
QGroupBox* RadioColumn(QWidget* owner, const QString& title, int32_t first,
                       std::initializer_list<const char16_t*> captions,
                       std::vector<QRadioButton*>* out = nullptr) {
  auto* box = new QGroupBox(title, owner);
  auto* layout = new QVBoxLayout(box);
  // The group makes the buttons exclusive, and as a child of the box it is deleted with it.
  auto* group = new QButtonGroup(box);
  // Caption order fixes the ids: four captions from 1380 get 1380 to 1383. Putting a new caption
  // in the middle would shift the ids of those after it.
  int32_t id = first;
  for (const char16_t* caption : captions) {
    auto* button = new QRadioButton(QString::fromUtf16(caption), box);
    SetControlId(button, static_cast<uint16_t>(id++));
    group->addButton(button);
    layout->addWidget(button);
    if (out != nullptr) out->push_back(button);
  }
  return box;
}

// Shows one value twice, as a bar and as an edit. Whichever side the code is setting, writing_ is
// true meanwhile, so the bar's signal does not start a second exchange.
class OpacityPage : public ObjectPropertyPage {
 public:
  OpacityPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("不透明度"), run, kind, block, kOpacityBarId) {
    auto* layout = new QVBoxLayout(this);
    auto* valueRow = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("不透明度："), this);
    bar_ = new QSlider(Qt::Horizontal, this);
    // With 0 to 100 a bar position is a whole percentage. The conversions below still go through
    // maximum(), so they follow a change of the upper end.
    bar_->setRange(0, 100);
    bar_->setTickPosition(QSlider::TicksBelow);
    bar_->setTickInterval(50);
    SetControlId(bar_, kOpacityBarId);
    edit_ = new SliderEdit(bar_, this, this);
    SetControlId(edit_, kOpacityEditId);
    caption->setBuddy(edit_);
    valueRow->addWidget(caption);
    valueRow->addWidget(edit_, 1);
    valueRow->addWidget(new QLabel(QStringLiteral("%"), this));
    layout->addLayout(valueRow);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(new QLabel(QStringLiteral("透明"), this));
    barRow->addWidget(bar_, 1);
    barRow->addWidget(new QLabel(QStringLiteral("不透明"), this));
    layout->addLayout(barRow);
    boundary_ = new QCheckBox(QStringLiteral("显示多边形边界"), this);
    SetControlId(boundary_, kBoundaryId);
    layout->addWidget(boundary_);
    layout->addStretch(1);
    // Qt sends valueChanged for setValue in code too, so moves made by the page itself have to be
    // filtered out here.
    connect(bar_, &QSlider::valueChanged, this, [this](int position) {
      if (!writing_) BarMoved(position);
    });
    connect(boundary_, &QCheckBox::clicked, this, [this] { BoundaryClicked(); });
  }

  bool ExchangeFields(bool read) override {
    // Set before the base call, which may move the bar. Without it BarMoved would start storing
    // values while the controls are only half filled.
    writing_ = true;
    const bool ok = PropertyPage::ExchangeFields(read);
    if (!read) {
      // The limits come from the run's current object and are renewed first, so that FollowValue
      // already works with them.
      UpdateLimits();
      edit_->FollowValue();
    }
    // The bar takes its enabled state from the edit, in both directions of the exchange.
    bar_->setEnabled(edit_->isEnabled());
    writing_ = false;
    return ok;
  }

 private:
  // Rounds to the nearest bar step: a share of 0.126 on a maximum of 100 gives 12.6, so position
  // 13.
  int MinimumPosition() const {
    const double share = MinimumOpacityPercent(Run().RunSketch(), Run().Object()) / 100;
    return static_cast<int>(std::lround(share * bar_->maximum()));
  }
  void UpdateLimits() {
    edit_->SetLimits(MinimumOpacityPercent(Run().RunSketch(), Run().Object()), 100);
  }

  // A position below the minimum is pushed back: with a minimum position of 20, dragging to 5 sets
  // the bar to 20 and the edit to 100.0 * 20 / 100 = 20. The setValue call raises valueChanged
  // again, and writing_ drops that nested call.
  void BarMoved(int position) {
    writing_ = true;
    if (position < MinimumPosition()) {
      position = MinimumPosition();
      bar_->setValue(position);
    }
    edit_->SetValue(100.0 * position / bar_->maximum());
    writing_ = false;
    // Stored last, once bar and edit agree.
    DataExchange(true);
  }

  void BoundaryClicked() {
    // The tick is stored before the limits are asked for, since the minimum is worked out from the
    // run's sketch and object and must reflect the new choice.
    DataExchange(true);
    // The boundary decides how low the opacity may go.
    writing_ = true;
    UpdateLimits();
    edit_->FollowValue();
    // The bar is only ever raised here; a lower minimum leaves it where it was.
    if (bar_->value() < MinimumPosition()) bar_->setValue(MinimumPosition());
    writing_ = false;
  }

  QSlider* bar_ = nullptr;
  SliderEdit* edit_ = nullptr;
  QCheckBox* boundary_ = nullptr;
  bool writing_ = false;
};

// Which groups are visible depends on the block's flags and is decided anew at each fill, while
// the list of stroke counts is built once.
class MarkerPage : public ObjectPropertyPage {
 public:
  MarkerPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("标记笔"), run, kind, block, kStrokesId), block_(block) {
    auto* layout = new QVBoxLayout(this);
    kinds_ = RadioColumn(this, QString(), 1380, {u"劣角", u"优角", u"逆时针", u"顺时针"});
    layout->addWidget(kinds_);
    auto* strokesRow = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("笔画数："), this);
    auto* strokes = new QComboBox(this);
    const DialogField& field = block[kMarkerFieldStrokes];
    // The field's upper bound is the last index, not the highest count: an upper of 3 gives the
    // entries 1 to 4, and index 0 stands for one stroke.
    for (int32_t n = 1; n <= field.upper + 1; ++n) strokes->addItem(QString::number(n));
    SetControlId(strokes, kStrokesId);
    caption->setBuddy(strokes);
    strokesRow->addWidget(caption);
    strokesRow->addWidget(strokes, 1);
    layout->addLayout(strokesRow);
    direction_ = new QCheckBox(QStringLiteral("显示角度方向"), this);
    SetControlId(direction_, 1385);
    layout->addWidget(direction_);
    std::vector<QRadioButton*> shapes;
    shapes_ =
        RadioColumn(this, QString(), kFirstShapeId, {u"线型", u"箭型", u"空心", u"实心"}, &shapes);
    layout->addWidget(shapes_);
    // A new shape may change whether the direction means anything.
    for (QRadioButton* shape : shapes) {
      connect(shape, &QRadioButton::clicked, this, [this] { DataExchange(true); });
    }
    pointing_ = RadioColumn(this, QString(), 1340, {u"右箭头", u"左箭头"});
    layout->addWidget(pointing_);
    layout->addStretch(1);
  }

  bool ExchangeFields(bool read) override {
    const bool ok = PropertyPage::ExchangeFields(read);
    if (!read) {
      // These group boxes carry no control id of their own, so the page sets their visibility
      // itself from one field of each.
      kinds_->setVisible((block_[kMarkerFieldKind].flags & kFieldShown) != 0);
      shapes_->setVisible((block_[kMarkerFieldShape].flags & kFieldShown) != 0);
      pointing_->setVisible((block_[kMarkerFieldPointsBack].flags & kFieldShown) != 0);
    }
    return ok;
  }

 private:
  DialogField* block_;
  QGroupBox* kinds_ = nullptr;
  QCheckBox* direction_ = nullptr;
  QGroupBox* shapes_ = nullptr;
  QGroupBox* pointing_ = nullptr;
};

// Needs no exchange of its own: the two radio buttons have ids 1380 and 1381, and the base class
// does the rest.
class AxisPage : public ObjectPropertyPage {
 public:
  AxisPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("坐标轴"), run, kind, block, kTicksGroupId) {
    auto* layout = new QVBoxLayout(this);
    QGroupBox* ticks = RadioColumn(this, QStringLiteral("刻度标注设置"), 1380,
                                   {u"十进制数字(&D)", u"π的倍数或分数(&P)"});
    // The group needs an id because the constructor names it to the base class as the sizing
    // control.
    SetControlId(ticks, kTicksGroupId);
    layout->addWidget(ticks);
    layout->addStretch(1);
  }
};

// A single check box is both the page's only field and its sizing control.
class TablePage : public ObjectPropertyPage {
 public:
  TablePage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("表格"), run, kind, block, kBoundaryId) {
    auto* layout = new QVBoxLayout(this);
    auto* trace = new QCheckBox(QStringLiteral("在最后一行中追踪变化中的值"), this);
    SetControlId(trace, kBoundaryId);
    layout->addWidget(trace);
    layout->addStretch(1);
  }
};

}  // namespace

// This factory and the three below match PropertyPageFactory, and each makes a new page on every
// call without ever answering null.
PropertyPage* MakeOpacityPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new OpacityPage(run, kind, block);
}

PropertyPage* MakeMarkerPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new MarkerPage(run, kind, block);
}

PropertyPage* MakeAxisPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new AxisPage(run, kind, block);
}

PropertyPage* MakeTablePage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new TablePage(run, kind, block);
}

}  // namespace vel
