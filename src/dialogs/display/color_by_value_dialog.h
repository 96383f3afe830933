#pragma once
// "颜色参数": how objects are coloured by one value (spectrum or grey) or by
// three (red, green and blue, or hue, saturation and brightness): the colour
// model, the cycling of the scale and the range of values it spans. The
// dialog edits the caller's four field records (model, cycling, start,
// end). The one-value dialog previews the scale of each cycling mode; a
// preview is a button that chooses its mode.
#include <QAbstractButton>
#include <array>
#include <cstdint>

#include "dialogs/base/vel_dialog.h"
#include "engine/base/dialog_field.h"
#include "engine/base/transform_dialog_record.h"

class QLabel;
class QPainter;
class QRadioButton;

namespace vel {

class SmartEdit;

inline constexpr uint16_t kColorModelFirstId = 1168;   // 1168 colour/RGB, 1169 grey/HSV
inline constexpr uint16_t kColorCycleFirstId = 1171;   // 1171 none, 1172 one-way, 1173 two-way
inline constexpr uint16_t kColorRangeStartId = 1154;   // 从(&F)：
inline constexpr uint16_t kColorRangeEndId = 1170;     // 到(&T)：
inline constexpr uint16_t kColorPreviewNoneId = 1218;  // previews: 1218, 1217, 1216
inline constexpr uint16_t kColorPreviewOneWayId = 1217;
inline constexpr uint16_t kColorPreviewTwoWayId = 1216;
inline constexpr uint16_t kColorUsageLabelId = 1224;
inline constexpr uint16_t kColorObjectsLabelId = 1223;

// The preview's columns of t = 0 and t = 1 for a client width above 2.
struct ColorScaleMarks {
  int zero;
  int one;
};
ColorScaleMarks ColorScaleMarkColumns(int width);
// Paints a scale of the cycling mode into a client area of the size: one
// column per step of 2.8 / (width - 2) from t = -0.9, black at t = 0 and
// t = 1, inside a black frame; a width of 2 or less gets only the frame.
void PaintColorScale(QPainter* painter, int width, int height, int32_t cycleMode, bool spectrum);

class ColorScalePreview : public QAbstractButton {
  Q_OBJECT

 public:
  ColorScalePreview(int32_t cycleMode, QWidget* parent = nullptr);
  void SetSpectrum(bool spectrum);
  int32_t CycleMode() const { return cycleMode_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int32_t cycleMode_;
  bool spectrum_ = true;
};

class ColorByValueDialog : public VelDialog {
  Q_OBJECT

 public:
  // fields: the caller's four records; selectionCount: the objects
  // selected in the sketch the command acts on (the usage label shows only
  // for 2 with one value, 4 with three).
  ColorByValueDialog(bool threeValues, std::array<FieldRecord, 4>* fields, int selectionCount,
                     int32_t helpTopic, QWidget* parent = nullptr);

  bool ThreeValues() const { return three_; }
  QRadioButton* ModelButton(int i) const { return model_[static_cast<size_t>(i)]; }
  QRadioButton* CycleButton(int i) const { return cycle_[static_cast<size_t>(i)]; }
  SmartEdit* StartField() const { return start_; }
  SmartEdit* EndField() const { return end_; }
  // One-value dialog: the previews and their range labels by cycling mode
  // (null in the three-value dialog).
  ColorScalePreview* Preview(int mode) const { return previews_[static_cast<size_t>(mode)]; }
  QLabel* StartLabel(int mode) const { return startLabels_[static_cast<size_t>(mode)]; }
  QLabel* EndLabel(int mode) const { return endLabels_[static_cast<size_t>(mode)]; }
  QLabel* UsageLabel() const { return usage_; }

 protected:
  bool ExchangeFields(bool read) override;
  void UpdateControls() override;

 private:
  // A radio or edit changed: the records take the controls at once,
  // without reporting a field that does not read.
  void SaveQuietly();
  void FollowModel();

  bool three_;
  std::array<FieldRecord, 4>* records_;
  std::array<DialogField, 4> fields_{};
  int selectionCount_;
  std::array<QRadioButton*, 2> model_{};
  std::array<QRadioButton*, 3> cycle_{};
  std::array<ColorScalePreview*, 3> previews_{};
  std::array<QLabel*, 3> startLabels_{};
  std::array<QLabel*, 3> endLabels_{};
  SmartEdit* start_ = nullptr;
  SmartEdit* end_ = nullptr;
  QLabel* usage_ = nullptr;
};

}  // namespace vel
