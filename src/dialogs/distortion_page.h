#pragma once
// The Properties page of a transformed picture: how much distortion its
// cells may show ("允许失真度"), one of four levels. OK stores a changed
// level in the object (the document then counts as changed).
#include <QDialog>
#include <cstdint>

class QComboBox;

namespace vel {

struct GObj;
struct Sketch;

class DistortionPage : public QDialog {
  Q_OBJECT

 public:
  // Shows the object's level; the object must be a transformed picture of
  // the sketch.
  DistortionPage(Sketch& sketch, GObj* object, QWidget* parent = nullptr);

  QComboBox* Levels() const { return levels_; }
  // Stores the chosen level; true when the object changed.
  bool Store();

 private:
  Sketch& sketch_;
  GObj* object_;
  QComboBox* levels_ = nullptr;
};

// Whether the object has this page.
bool HasDistortionPage(const GObj* object);
// Runs the page modally; true when the object changed.
bool RunDistortionPage(Sketch& sketch, GObj* object, QWidget* parent);

}  // namespace vel
