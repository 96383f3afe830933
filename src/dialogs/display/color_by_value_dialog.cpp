/*
 * Builds the colour-parameter dialog for one or three values and paints the scale strips of the
 * one-value form. The caller's records are copied into fields_, bound to the controls, and copied
 * back by ExchangeFields(true). User clicks and typing go through SaveQuietly, so the caller's
 * records follow the controls before OK is pressed, and the record array must outlive the dialog.
 * The handlers listen to clicked and textEdited, which setChecked() and setText() do not emit, so
 * filling the controls does not write the records back.
 */
#include "dialogs/display/color_by_value_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/parametric_color.h"
#include "dialogs/base/control_id.h"
#include "dialogs/controls/smart_edit.h"
#include "engine/base/text_style.h"
#include "text/font_table_qt.h"

namespace vel {
namespace {

constexpr double kScaleSpan = 2.8;
constexpr double kScaleFirst = -0.9;
constexpr double kMarkLimit = 30000.0;

// Range labels under the previews, by cycling mode: start, end.
constexpr std::array<uint16_t, 3> kStartLabelIds{1219, 1221, 1225};
constexpr std::array<uint16_t, 3> kEndLabelIds{1220, 1222, 1226};
constexpr std::array<uint16_t, 3> kPreviewIds{kColorPreviewNoneId, kColorPreviewOneWayId,
                                              kColorPreviewTwoWayId};

int NearestColumn(double x) {
  // The result is held within 30000 columns either side of zero before the conversion to int.
  return static_cast<int>(std::lround(std::clamp(x, -kMarkLimit, kMarkLimit)));
}

}  // namespace

ColorScaleMarks ColorScaleMarkColumns(int width) {
  // The width - 2 inner columns share a span of 2.8. At the hinted width of 142 a step is 2.8 /
  // 140 = 0.02, which puts the marks at columns 45 and 96.
  const double step = kScaleSpan / (width - 2);
  return {NearestColumn(0.9 / step), NearestColumn(1.9 / step + 1.0)};
}

void PaintColorScale(QPainter* painter, int width, int height, int32_t cycleMode, bool spectrum) {
  // Without this test a width of 2 would make the step a division by zero.
  if (width > 2) {
    const double step = kScaleSpan / (width - 2);
    const ColorScaleMarks marks = ColorScaleMarkColumns(width);
    // Column 0 and column width - 1 belong to the frame. At width 142 the last inner column, 140,
    // has t = -0.9 + 139 * 0.02 = 1.88, so the strip shows the cycling on both sides of the range
    // from 0 to 1.
    for (int column = 1; column <= width - 2; ++column) {
      QColor colour(Qt::black);
      if (column != marks.zero && column != marks.one) {
        RgbBytes rgb;
        const double t = kScaleFirst + (column - 1) * step;
        // A value that yields no colour leaves its column unpainted, so the background shows
        // through there.
        if (!ValueToColor(1.0, t, &rgb, cycleMode, 0.0, spectrum)) continue;
        colour = QColor(rgb.red, rgb.green, rgb.blue);
      }
      painter->fillRect(column, 1, 1, height - 2, colour);
    }
  }
  painter->setPen(QPen(Qt::black, 0));
  painter->setBrush(Qt::NoBrush);
  // One less than the area in both directions, because a QPainter outline of this kind covers one
  // pixel more than the width and height it is given.
  painter->drawRect(0, 0, width - 1, height - 1);
}

ColorScalePreview::ColorScalePreview(int32_t cycleMode, QWidget* parent)
    : QAbstractButton(parent), cycleMode_(cycleMode) {
  // A click just passes on to the radio button, so the preview stays out of the tab order and does
  // not take the focus from the edits.
  setFocusPolicy(Qt::NoFocus);
}

void ColorScalePreview::SetSpectrum(bool spectrum) {
  if (spectrum_ == spectrum) return;
  spectrum_ = spectrum;
  update();
}

QSize ColorScalePreview::sizeHint() const {
  return {142, 22};
}

void ColorScalePreview::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  PaintColorScale(&painter, width(), height(), cycleMode_, spectrum_);
}

ColorByValueDialog::ColorByValueDialog(bool threeValues, std::array<FieldRecord, 4>* fields,
                                       int selectionCount, int32_t helpTopic, QWidget* parent)
    : VelDialog(parent), three_(threeValues), records_(fields), selectionCount_(selectionCount) {
  for (size_t i = 0; i < fields_.size(); ++i) CopyFieldRecord(&fields_[i], (*records_)[i]);
  SetTitle(QStringLiteral("颜色参数"));
  setWindowTitle(QStringLiteral("颜色参数"));
  SetHelpTopic(helpTopic);
  auto* layout = new QVBoxLayout(this);

  usage_ = new QLabel(QStringLiteral("显示对象时使用："), this);
  SetControlId(usage_, kColorUsageLabelId);
  layout->addWidget(usage_);

  auto* range = new QGroupBox(QStringLiteral("参数范围"), this);
  auto* rangeRow = new QHBoxLayout(range);
  auto addEdit = [this, range, rangeRow](const QString& caption, uint16_t id) {
    auto* label = new QLabel(caption, range);
    auto* edit = new SmartEdit(range);
    // The buddy makes the caption's Alt key move the focus to the edit.
    label->setBuddy(edit);
    SetControlId(edit, id);
    rangeRow->addWidget(label);
    rangeRow->addWidget(edit, 1);
    return edit;
  };
  start_ = addEdit(QStringLiteral("从(&F)："), kColorRangeStartId);
  end_ = addEdit(QStringLiteral("到(&T)："), kColorRangeEndId);
  layout->addWidget(range);

  auto* colours = new QGroupBox(three_ ? QString() : QStringLiteral("颜色范围"), this);
  auto* grid = new QGridLayout(colours);
  auto* objects = new QLabel(
      three_ ? QStringLiteral("显示对象时使用：") : QStringLiteral("显示对象："), colours);
  SetControlId(objects, kColorObjectsLabelId);
  grid->addWidget(objects, 0, 0, 1, 3);
  const std::array<QString, 2> modelTexts =
      three_ ? std::array<QString, 2>{QStringLiteral("红色、绿色、蓝色(&R)"),
                                      QStringLiteral("色调、饱和度、亮度(&H)")}
             : std::array<QString, 2>{QStringLiteral("颜色(&C)"), QStringLiteral("灰度(&G)")};
  // Both sets of radio buttons have the same parent, and Qt makes such siblings exclusive of one
  // another; separate groups keep a cycling choice from clearing the model.
  auto* modelGroup = new QButtonGroup(this);
  auto* modelRow = new QHBoxLayout;
  for (size_t i = 0; i < model_.size(); ++i) {
    model_[i] = new QRadioButton(modelTexts[i], colours);
    SetControlId(model_[i], static_cast<uint16_t>(kColorModelFirstId + i));
    modelGroup->addButton(model_[i]);
    modelRow->addWidget(model_[i]);
    connect(model_[i], &QRadioButton::clicked, this, [this] {
      SaveQuietly();
      FollowModel();
    });
  }
  modelRow->addStretch(1);
  grid->addLayout(modelRow, 1, 0, 1, 3);
  const std::array<QString, 3> cycleTexts{QStringLiteral("不要循环(&D)"),
                                          QStringLiteral("单向循环(&O)"),
                                          QStringLiteral("双向循环(&B)")};
  const std::array<QString, 3> previewTexts{QStringLiteral("不要循环"), QStringLiteral("单向"),
                                            QStringLiteral("双向")};
  auto* cycleGroup = new QButtonGroup(this);
  for (size_t i = 0; i < cycle_.size(); ++i) {
    const int row = 2 + static_cast<int>(i);
    cycle_[i] = new QRadioButton(cycleTexts[i], colours);
    SetControlId(cycle_[i], static_cast<uint16_t>(kColorCycleFirstId + i));
    cycleGroup->addButton(cycle_[i]);
    grid->addWidget(cycle_[i], row, 0);
    connect(cycle_[i], &QRadioButton::clicked, this, [this] { SaveQuietly(); });
    if (three_) continue;
    auto* preview = new ColorScalePreview(static_cast<int32_t>(i), colours);
    preview->setAccessibleName(previewTexts[i]);
    preview->setToolTip(previewTexts[i]);
    SetControlId(preview, kPreviewIds[i]);
    previews_[i] = preview;
    QRadioButton* radio = cycle_[i];
    // click() rather than setChecked(), because it emits clicked and so runs SaveQuietly for the
    // radio button.
    connect(preview, &QAbstractButton::clicked, radio, [radio] { radio->click(); });
    auto* ends = new QHBoxLayout;
    startLabels_[i] = new QLabel(QStringLiteral("0.0"), colours);
    endLabels_[i] = new QLabel(QStringLiteral("1.0"), colours);
    endLabels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetControlId(startLabels_[i], kStartLabelIds[i]);
    SetControlId(endLabels_[i], kEndLabelIds[i]);
    ends->addWidget(startLabels_[i]);
    ends->addStretch(1);
    ends->addWidget(endLabels_[i]);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(preview);
    column->addLayout(ends);
    grid->addLayout(column, row, 1);
  }
  layout->addWidget(colours);

  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QHBoxLayout* buttons = AddOkCancelRow(layout, &ok, &cancel);
  AddHelpButton(buttons);
  connect(ok, &QPushButton::clicked, this, &VelDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);

  BindRadioGroup(&fields_[0], {model_[0], model_[1]});
  BindRadioGroup(&fields_[1], {cycle_[0], cycle_[1], cycle_[2]});
  BindField(&fields_[2], start_);
  BindField(&fields_[3], end_);

  // textChanged, unlike the textEdited used below, also fires for text set by code, so the labels
  // follow that as well.
  if (!three_) {
    // The range ends follow the fields as they are typed.
    connect(start_, &QLineEdit::textChanged, this, [this](const QString& text) {
      for (QLabel* label : startLabels_) label->setText(text);
    });
    connect(end_, &QLineEdit::textChanged, this, [this](const QString& text) {
      for (QLabel* label : endLabels_) label->setText(text);
    });
  }
  connect(start_, &QLineEdit::textEdited, this, [this] { SaveQuietly(); });
  connect(end_, &QLineEdit::textEdited, this, [this] { SaveQuietly(); });
  // The controls show the records before the dialog opens, so that its
  // size fits them.
  ExchangeFields(false);
  UpdateControls();
  adjustSize();
}

bool ColorByValueDialog::ExchangeFields(bool read) {
  const bool ok = VelDialog::ExchangeFields(read);
  // The records are copied back even when a field did not read; the result still reports the
  // failure.
  if (read) {
    for (size_t i = 0; i < fields_.size(); ++i) CopyFieldRecord(&(*records_)[i], fields_[i]);
  }
  return ok;
}

void ColorByValueDialog::UpdateControls() {
  usage_->setVisible(selectionCount_ == (three_ ? 4 : 2));
  // The three-value form has no range labels, and their pointers are null there, so the loop must
  // not run for it.
  if (!three_) {
    TextStyle style;
    style.font = 1;
    style.size = 12;
    const QFont font = FontForTextStyle(style);
    for (size_t i = 0; i < startLabels_.size(); ++i) {
      startLabels_[i]->setFont(font);
      endLabels_[i]->setFont(font);
      startLabels_[i]->setText(start_->text());
      endLabels_[i]->setText(end_->text());
    }
  }
  FollowModel();
}

void ColorByValueDialog::FollowModel() {
  for (ColorScalePreview* preview : previews_) {
    // The first model button stands for the spectrum, the second for grey. The slots are null in
    // the three-value form.
    if (preview != nullptr) preview->SetSpectrum(model_[0]->isChecked());
  }
}

void ColorByValueDialog::SaveQuietly() {
  // The old setting is put back rather than cleared, so a call made while commits are already
  // suppressed does not lift that suppression early.
  const bool before = SuppressCommit();
  SetSuppressCommit(true);
  ExchangeFields(true);
  SetSuppressCommit(before);
}

}  // namespace vel
