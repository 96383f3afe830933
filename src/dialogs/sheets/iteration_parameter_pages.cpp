/*
 * Builds two pages of the Properties sheet, one for an iteration and one for a parameter. Each
 * constructor lays out the controls and gives them numeric ids, and the base page's ExchangeFields
 * carries values between controls and field block: into the block when read is true, out to the
 * controls when it is false. Both pages override it to bring dependent controls up to date after a
 * fill. The iteration page also pushes its changes through DataExchange(true) as soon as they are
 * made, while the parameter page only swaps a caption on a click.
 */
#include "dialogs/sheets/iteration_parameter_pages.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/smart_edit.h"
#include "properties/iteration_parameter_rows.h"

namespace vel {
namespace {

constexpr int32_t kDepthId = 1281;
constexpr int32_t kRandomGroupId = 1296;
constexpr int32_t kSimilarId = 1294;
constexpr int32_t kRandomId = 1295;
constexpr int32_t kNewSeedId = 1297;
constexpr int32_t kUnitCaptionId = 1308;
constexpr int32_t kParameterGroupId = 1723;
// The unit caption's strings for a continuous (1414) and a discrete
// (1415) change; they read alike today but are kept apart.
constexpr std::pair<int32_t, const char16_t*> kUnitCaptionStrings[] = {{1414, u"单位 每"},
                                                                       {1415, u"单位 每"}};

// An id outside the table gives a null string, which would leave the label blank.
QString UnitCaptionString(int32_t id) {
  for (const auto& [key, text] : kUnitCaptionStrings) {
    if (key == id) return QString::fromUtf16(text);
  }
  return QString();
}

// The owner widget owns the button; the group only makes its members exclusive. The id is narrowed
// to 16 bits, so it must fit in them.
QRadioButton* Radio(QWidget* owner, QButtonGroup* group, const char16_t* caption, int32_t id) {
  auto* button = new QRadioButton(QString::fromUtf16(caption), owner);
  SetControlId(button, static_cast<uint16_t>(id));
  group->addButton(button);
  return button;
}

// The page writes some choices straight into the block and lets the base exchange handle the rest,
// so both routes must agree on the same fields.
class IterationPage : public ObjectPropertyPage {
 public:
  IterationPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("迭代"), run, kind, block, kRandomGroupId),
        block_(block) {
    auto* layout = new QVBoxLayout(this);
    auto* depthBox = new QGroupBox(QStringLiteral("迭代次数"), this);
    auto* depthLayout = new QVBoxLayout(depthBox);
    depth_ = new QLineEdit(depthBox);
    SetControlId(depth_, kDepthId);
    depthLayout->addWidget(depth_);
    auto* shown = new QButtonGroup(depthBox);
    // These ids, 1266 and 1267, are used again on the parameter page, so they tell controls apart
    // only within one page. The clicked signal comes from the user and not from setChecked, so
    // filling the page from the block does not apply anything back.
    for (const auto& [caption, id] : {std::pair{u"完整迭代(&O)", 1266}, {u"最终迭代(&F)", 1267}}) {
      QRadioButton* button = Radio(depthBox, shown, caption, id);
      depthLayout->addWidget(button);
      connect(button, &QRadioButton::clicked, this, [this] { DataExchange(true); });
    }
    layout->addWidget(depthBox);
    random_ = new QGroupBox(QStringLiteral("移动对象上的点"), this);
    SetControlId(random_, kRandomGroupId);
    auto* randomLayout = new QVBoxLayout(random_);
    auto* placement = new QButtonGroup(random_);
    QRadioButton* similar =
        Radio(random_, placement, u"到与初始对象上点相对类似的位置", kSimilarId);
    QRadioButton* anywhere = Radio(random_, placement, u"到迭代路径上的随机位置", kRandomId);
    newSeed_ = new QPushButton(QStringLiteral("开始随机化"), random_);
    SetControlId(newSeed_, kNewSeedId);
    randomLayout->addWidget(similar);
    randomLayout->addWidget(anywhere);
    randomLayout->addWidget(newSeed_);
    layout->addWidget(random_);
    layout->addStretch(1);
    connect(similar, &QRadioButton::clicked, this, [this] { Place(0); });
    connect(anywhere, &QRadioButton::clicked, this, [this] { Place(1); });
    // A push button holds no state that an exchange could pick up, so the request is put into the
    // block by hand, and before the exchange that passes it on.
    connect(newSeed_, &QPushButton::clicked, this, [this] {
      block_[kIterationFieldNewSeed].value.i = 1;
      DataExchange(true);
    });
    // Each whole number typed within range shows at once.
    connect(depth_, &QLineEdit::textEdited, this, [this](const QString& text) {
      // Empty or half-typed text such as "-" leaves number false and is not applied. Both bounds
      // are inclusive: with bounds of 0 and 10, typing 7 applies at once, while 12 changes nothing
      // yet.
      bool number = false;
      const int value = text.toInt(&number);
      const DialogField& field = block_[kIterationFieldDepth];
      if (number && value >= field.lower && value <= field.upper) DataExchange(true);
    });
  }

  bool ExchangeFields(bool read) override {
    const bool ok = PropertyPage::ExchangeFields(read);
    // The random field's shown flag decides whether the whole group appears. The seed button
    // further needs the value 1, the random placement, since a seed has no meaning for the similar
    // one.
    if (!read) {
      const bool random = (block_[kIterationFieldRandom].flags & kFieldShown) != 0;
      random_->setVisible(random);
      newSeed_->setEnabled(random && block_[kIterationFieldRandom].value.i == 1);
    }
    return ok;
  }

 private:
  // Takes 0 for the similar position and 1 for a random one. The block is written first because
  // DataExchange must already find the new placement there.
  void Place(int32_t random) {
    block_[kIterationFieldRandom].value.i = random;
    newSeed_->setEnabled(random == 1);
    DataExchange(true);
  }

  // Borrowed from the caller; the page reads and writes it but does not free it.
  DialogField* block_;
  QLineEdit* depth_ = nullptr;
  QGroupBox* random_ = nullptr;
  QPushButton* newSeed_ = nullptr;
};

class ParameterPage : public ObjectPropertyPage {
 public:
  ParameterPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("参数"), run, kind, block, kParameterGroupId),
        block_(block) {
    auto* layout = new QVBoxLayout(this);
    auto* animation = new QGroupBox(QStringLiteral("动画"), this);
    auto* animationLayout = new QVBoxLayout(animation);
    auto* change = new QButtonGroup(animation);
    auto* changeRow = new QHBoxLayout;
    for (const auto& [caption, id] : {std::pair{u"连续的", 1266}, {u"离散的", 1267}}) {
      QRadioButton* button = Radio(animation, change, caption, id);
      changeRow->addWidget(button);
      // The continuous choice, 1266, maps to string 1414 and the discrete one, 1267, to 1415. The
      // lambda copies the string id, and it reaches unitCaption_ through the page at click time,
      // so it does not matter that the label is created further down.
      const int32_t string = id == 1266 ? 1414 : 1415;
      connect(button, &QRadioButton::clicked, this,
              [this, string] { unitCaption_->setText(UnitCaptionString(string)); });
    }
    // Relies on the loop above adding the discrete button last; a reordered list would make
    // ShowUnitCaption read the wrong choice.
    discrete_ = change->buttons().back();
    animationLayout->addLayout(changeRow);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(new QLabel(QStringLiteral("以"), animation));
    stepRow->addWidget(Edit(animation, 1307), 1);
    unitCaption_ = new QLabel(animation);
    SetControlId(unitCaption_, kUnitCaptionId);
    stepRow->addWidget(unitCaption_);
    stepRow->addWidget(Edit(animation, 1257), 1);
    stepRow->addWidget(new QLabel(QStringLiteral("秒"), animation));
    animationLayout->addLayout(stepRow);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(QStringLiteral("范围："), animation));
    rangeRow->addWidget(Edit(animation, 1253), 1);
    rangeRow->addWidget(new QLabel(QStringLiteral("到"), animation));
    rangeRow->addWidget(Edit(animation, 1254), 1);
    animationLayout->addLayout(rangeRow);
    layout->addWidget(animation);
    auto* keys = new QGroupBox(QStringLiteral("键盘调节(+/-)"), this);
    // This group carries the id handed to the base constructor as the page's sizing control, so
    // the two must stay the same.
    SetControlId(keys, kParameterGroupId);
    auto* keysLayout = new QHBoxLayout(keys);
    keysLayout->addWidget(Edit(keys, 1258), 1);
    layout->addWidget(keys);
    layout->addStretch(1);
  }

  bool ExchangeFields(bool read) override {
    const bool ok = PropertyPage::ExchangeFields(read);
    // Runs after the base has set the radio buttons, because setting them from code sends no
    // clicked signal and the caption would otherwise keep its former text.
    if (!read) ShowUnitCaption();
    return ok;
  }

 private:
  QLineEdit* Edit(QWidget* owner, int32_t id) {
    auto* edit = new SmartEdit(owner);
    SetControlId(edit, static_cast<uint16_t>(id));
    return edit;
  }
  // Each choice names its own caption.
  void ShowUnitCaption() {
    // With neither button checked this falls back to the continuous caption.
    unitCaption_->setText(UnitCaptionString(discrete_->isChecked() ? 1415 : 1414));
  }

  DialogField* block_;
  QLabel* unitCaption_ = nullptr;
  QAbstractButton* discrete_ = nullptr;
};

}  // namespace

// The new page has no parent yet; the sheet that calls this factory passes it to AddPage.
PropertyPage* MakeIterationPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new IterationPage(run, kind, block);
}

PropertyPage* MakeParameterPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new ParameterPage(run, kind, block);
}

}  // namespace vel
