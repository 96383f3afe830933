/*
 * Keeps captions that state a measured object's coordinates, polar coordinates, line equation or
 * circle equation in a coordinate system. EvaluateAnalyticText first has Read turn the parents
 * into a Reading, which is a form plus up to four numbers. Forms come in groups, and a caption's
 * text is one choice node holding the pieces of a whole group. A change of form within the group
 * therefore needs just another alternative and new numbers, while a change of group or angle unit
 * builds the text again from its templates. The caption's nodes carry the state between
 * evaluations: the choice node, the number runs, the group and the unit used.
 */
#include "constructions/analytic_text.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "constructions/caption.h"
#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/coord_system.h"
#include "constructions/number_writer.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/geometry/line_geometry.h"
#include "engine/objects/caption_record.h"
#include "engine/services/command_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kNameLevel = 3;
constexpr double kDegreesPerRadian = 57.295779513082195;
// Slopes and intercepts this close to 0 or to +-1 are taken as exact.
constexpr double kSnap = 1e-10;
// Units that differ by this many pixels make a circle an ellipse on screen.
constexpr double kUnequalUnits = 1e-13;

// A coordinate system's origin and pixels per unit.
struct Frame {
  PointD origin;
  double ux = 1.0;
  double uy = 1.0;

  // Screen y runs downwards, so its sign is turned here. With the origin at (100, 200) and 50
  // pixels per unit, the pixel (150, 150) becomes (1, 1).
  PointD ToCoordinates(PointD p) const {
    return PointD{(p.x - origin.x) / ux, -(p.y - origin.y) / uy};
  }
};

bool ReadFrame(const Sketch& sketch, const GObj* system, Frame* out) {
  const auto frame = Access(sketch).coordSystemFrame;
  // The accessor is a hook that may not be set, in which case no frame can be read and the
  // caption's value becomes undefined.
  if (system == nullptr || frame == nullptr || !frame(system, &out->origin, &out->ux, &out->uy)) {
    return false;
  }
  // A zero or broken unit would fill the text with infinities.
  return std::isfinite(out->ux) && std::isfinite(out->uy) && out->ux != 0.0 && out->uy != 0.0 &&
         std::isfinite(out->origin.x) && std::isfinite(out->origin.y);
}

// A signed angle in the sketch's angle unit (both degree units keep the
// sign here).
double AngleInUnit(double radians, int32_t unit) {
  if (unit == 0) return radians;
  if (unit == 1 || unit == 2) return radians * kDegreesPerRadian;
  return 0.0;
}

// What the evaluation found: the form and its four numbers.
struct Reading {
  int32_t form = kFormCoordinates;
  double numbers[kAnalyticNumberCount] = {0.0, 0.0, 0.0, 0.0};
};

bool ReadPoint(const GObj* point, const Frame& frame, PointD* out) {
  PointD p;
  if (point == nullptr || ClassOf(point) != ObjectClass::Point || !ReadPointPosition(point, &p)) {
    return false;
  }
  *out = frame.ToCoordinates(p);
  return true;
}

// Takes two points of the straight object, converts both to coordinates and derives slope and
// intercept from them. Working after the conversion keeps the slope right when the two axes have
// different units.
bool ReadLineEquation(const GObj* straight, const Frame& frame, Reading* out) {
  LineGeometry line;
  int32_t kind = 0;
  int32_t chord = 0;
  if (straight == nullptr || GObj::GetLineGeometry(straight, &line, &kind, &chord) == 0) {
    return false;
  }
  const PointD p1 = frame.ToCoordinates(PointD{line.x0, line.y0});
  const PointD p2 = frame.ToCoordinates(PointD{line.x1, line.y1});
  // Must come before the division below, which would have a zero divisor. The one number of this
  // form is the x that both points share.
  if (p2.x == p1.x) {
    out->form = kFormVertical;
    out->numbers[0] = p1.x;
    return true;
  }
  // For the points (0, 1) and (2, 5) the slope is 4 / 2 = 2 and the intercept 5 - 2 * 2 = 1.
  double m = (p2.y - p1.y) / (p2.x - p1.x);
  double b = p2.y - p2.x * m;
  if (std::fabs(b) < kSnap) b = 0.0;
  if (std::fabs(m - 1.0) < kSnap) m = 1.0;
  if (std::fabs(m + 1.0) < kSnap) m = -1.0;
  out->numbers[1] = b;
  // A slope that is nearly 0 becomes the horizontal form; its intercept is already stored in the
  // second number.
  if (std::fabs(m) < kSnap) {
    out->form = kFormHorizontal;
    out->numbers[0] = 0.0;
    return true;
  }
  out->form = kFormSlopeIntercept;
  out->numbers[0] = m;
  return true;
}

bool ReadCircleEquation(const Sketch& sketch, const GObj* circle, const Frame& frame,
                        Reading* out) {
  CircleRecord record;
  if (circle == nullptr || !GetCircleRecord(sketch, circle, &record)) return false;
  const PointD centre = frame.ToCoordinates(PointD{record.cx, record.cy});
  // The terms of (x - cx) and (y - cy); + 0.0 keeps a centre on an axis
  // from reading as a negative zero.
  const double xTerm = -centre.x + 0.0;
  // A centre at (3, 0) gives the terms -3 and 0, which selects kFormCircleOnX below.
  const double yTerm = -centre.y + 0.0;
  out->numbers[0] = xTerm;
  out->numbers[1] = yTerm;
  // The radius is in pixels: 100 pixels at 50 pixels per unit read as 2.
  out->numbers[2] = record.r / frame.ux;
  // With different units the circle has two radii in coordinates, so the vertical one goes into
  // the fourth number. The forms below leave that number at 0.
  if (std::fabs(frame.ux - frame.uy) >= kUnequalUnits) {
    out->form = kFormUnequalUnits;
    out->numbers[3] = record.r / frame.uy;
    return true;
  }
  if (xTerm != 0.0 && yTerm != 0.0) {
    out->form = kFormCircle;
  } else if (xTerm != 0.0) {
    out->form = kFormCircleOnX;
  } else if (yTerm != 0.0) {
    out->form = kFormCircleOnY;
  } else {
    out->form = kFormCircleAtOrigin;
  }
  return true;
}

bool Read(const Sketch& sketch, const GObj* obj, GObj** parents, Reading* out) {
  Frame frame;
  // The first parent is the measured object and the second the coordinate system, so both must be
  // there before either is used.
  if (ParentCount(sketch, obj) < 2 || !ReadFrame(sketch, parents[1], &frame)) return false;
  switch (RowOf(*obj)) {
    case ConstraintRow::Coordinates: {
      PointD p;
      if (!ReadPoint(parents[0], frame, &p)) return false;
      out->form = kFormCoordinates;
      out->numbers[0] = p.x;
      out->numbers[1] = p.y;
      break;
    }
    case ConstraintRow::PolarCoordinates: {
      PointD p;
      if (!ReadPoint(parents[0], frame, &p)) return false;
      const double r = std::sqrt(p.x * p.x + p.y * p.y);
      out->form = kFormPolar;
      out->numbers[0] = r;
      // The origin has no direction, so its angle is set to 0 and not left to the signs of zeros
      // in atan2. Elsewhere the point (0, 2) gives pi / 2, or 90 in degrees.
      out->numbers[1] =
          r == 0.0 ? 0.0 : AngleInUnit(std::atan2(p.y, p.x), sketch.defaults.angleUnit);
      break;
    }
    case ConstraintRow::LinearEquation:
      if (!ReadLineEquation(parents[0], frame, out)) return false;
      break;
    case ConstraintRow::CircleEquation:
      if (!ReadCircleEquation(sketch, parents[0], frame, out)) return false;
      break;
    default:
      return false;
  }
  // One NaN makes the whole reading fail, which marks the caption undefined. Infinities pass this
  // test.
  for (double x : out->numbers) {
    if (std::isnan(x)) return false;
  }
  return true;
}

// A text from the string list comes first, and the built-in template serves when the list gives
// none. The length is capped at 511 so that the string is not read beyond the buffer.
std::u16string TemplateText(int32_t form) {
  char16_t buffer[512];
  const int32_t item = kAnalyticForms[static_cast<size_t>(form)].templateIndex;
  const int32_t n = CommandSvc().LoadListString(StringList::ValueTemplate, item, buffer, 512);
  if (n > 0) return std::u16string(buffer, static_cast<size_t>(std::min(n, 511)));
  return kAnalyticTemplates[static_cast<size_t>(form)];
}

// What the template reader's substitution needs while a text is built.
struct Build {
  Sketch* sketch = nullptr;
  GObj* measured = nullptr;
  GObj* system = nullptr;
  CaptionNodes* nodes = nullptr;
};

// An empty group stands for a name or unit the text library cannot give.
TextNode* OrEmpty(TextNode* node) {
  return node != nullptr ? node : TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
}

// AnalyticTemplateField: 0 with the node, 2 out of memory, 3 unknown key.
int32_t TemplateField(void* data, const char16_t* key, int32_t length, TextNode** out) {
  auto* build = static_cast<Build*>(data);
  *out = nullptr;
  // Keys are single characters; a longer or empty one is reported as unknown.
  if (length != 1) return 3;
  TextNode* node = nullptr;
  const char16_t letter = key[0];
  if (letter == u'A') {
    node = OrEmpty(
        TextNodeSvc().BuildNameText(*build->sketch, build->measured, nullptr, kNameLevel, 0));
  } else if (letter == u'U') {
    node = OrEmpty(TextNodeSvc().BuildUnitText(*build->sketch, 1, 0, nullptr));
    // Remembered so that EvaluateAnalyticText can tell when the unit name in the text has become
    // outdated and build again.
    build->nodes->angleUnit = build->sketch->defaults.angleUnit;
  } else if (letter == u'X' || letter == u'Y') {
    GObj* horizontal = nullptr;
    GObj* vertical = nullptr;
    GObj* axis = nullptr;
    // If the system's axes cannot be found, the label becomes an empty group and the rest of the
    // template is still read.
    if (coord::AxesOf(*build->sketch, build->system, &horizontal, &vertical)) {
      axis = letter == u'X' ? horizontal : vertical;
    }
    node = OrEmpty(axis != nullptr
                       ? TextNodeSvc().BuildNameText(*build->sketch, axis, nullptr, kNameLevel, 0)
                       : nullptr);
  } else if (letter >= u'a' && letter < u'a' + kAnalyticLetterCount) {
    // The run sits alone in a group, so that the nodes the number writer
    // adds after it stay beside it.
    node = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
    if (node == nullptr) return 2;
    TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, node, 0);
    if (run == nullptr) {
      TextNodeSvc().FreeTextNode(node);
      return 2;
    }
    // FillNumbers reaches the run through this table later, so the number can change without
    // parsing the template again.
    build->nodes->entries[AnalyticEntry(static_cast<char>(letter))] = run;
  } else {
    return 3;
  }
  // OrEmpty has already replaced a missing name or unit, so null here means that even the empty
  // group could not be made.
  if (node == nullptr) return 2;
  *out = node;
  return 0;
}

// LoadAnalyticPiece: the form's template read with TemplateField; null
// when it cannot be read.
TextNode* LoadPiece(int32_t form, Build* build) {
  const std::u16string text = TemplateText(form);
  TextTemplateContext context;
  context.substitute = &TemplateField;
  context.data = build;
  context.sketch = build->sketch;
  TextNode* piece = nullptr;
  const int32_t code = TextNodeSvc().ParseTextTemplate(context, &piece, text.c_str());
  // A failed parse may still hand back a partial piece, which has to be freed here.
  if (code >= 2 || piece == nullptr) {
    if (piece != nullptr) TextNodeSvc().FreeTextNode(piece);
    return nullptr;
  }
  return piece;
}

// FillAnalyticNumbers.
void FillNumbers(const Sketch& sketch, Caption* c, const Reading& reading) {
  CaptionNodes* nodes = c->nodes;
  TextNode* choice = nodes->entries[kAnalyticChoiceEntry];
  const AnalyticForm& form = kAnalyticForms[static_cast<size_t>(reading.form)];
  // Pieces are numbered from 1 within their group, the same numbering the choice node uses for its
  // alternatives.
  if (TextNodeSvc().ChoiceAlternative(choice) != form.piece) {
    TextNodeSvc().SelectChoiceAlternative(choice, form.piece);
    TextNodeSvc().MarkTextNodeDirty(choice);
  }
  const SketchDefaults& d = sketch.defaults;
  const NumberWriter& writer = TheNumberWriter(sketch);
  for (int32_t i = 0; i < kAnalyticNumberCount; ++i) {
    const int32_t kind = form.kinds[i];
    const int32_t entry = form.entries[i];
    // Entry 0 means the form has no place for this number, and a null entry means the template
    // that was read lacks its letter. Both are passed over.
    if (kind == kAnalyticHidden || entry == 0 || nodes->entries[entry] == nullptr) continue;
    const double x = reading.numbers[i];
    if (kind == kAnalyticAngle) {
      // In radians a form with pi is tried first. If it is not available or declines the value,
      // the plain number is written with the angle precision; the other kinds use precisions[0].
      if (d.angleUnit == 0 && writer.writePiForm != nullptr &&
          writer.writePiForm(x, entry, &nodes->entries)) {
        continue;
      }
      if (writer.write != nullptr) writer.write(x, entry, &nodes->entries, d.precisions[1], 0);
      continue;
    }
    if (writer.write != nullptr) writer.write(x, entry, &nodes->entries, d.precisions[0], kind);
  }
  TextNodeSvc().MarkTextNodeDirty(choice);
}

// BuildAnalyticText: the choice node with every form of the reading's
// group; false when a piece cannot be read (the old text then stays).
bool BuildText(Sketch& sketch, GObj* obj, GObj** parents, const Reading& reading) {
  Caption* c = AsCaption(obj);
  auto* nodes = new (std::nothrow) CaptionNodes;
  if (nodes == nullptr) return false;
  try {
    // The table gets its full size now because TemplateField and FillNumbers write and read it by
    // index.
    nodes->entries.assign(kAnalyticEntryCount, nullptr);
  } catch (const std::bad_alloc&) {
    delete nodes;
    return false;
  }
  // While this is set, EvaluateAnalyticText returns at once, so an evaluation triggered during the
  // build cannot start a second one. Both exits below clear it again.
  c->refreshing = 1;
  nodes->formGroup = AnalyticGroupStart(reading.form);
  Build build{&sketch, parents[0], parents[1], nodes};
  TextNode* choice = TextNodeSvc().CreateTextNode(TextNodeKind::Choice, nullptr, 0);
  bool ok = choice != nullptr;
  const int32_t count = AnalyticGroupSize(reading.form);
  for (int32_t i = 0; ok && i < count; ++i) {
    TextNode* piece = LoadPiece(nodes->formGroup + i, &build);
    if (piece == nullptr || !TextNodeSvc().AddChoiceAlternative(choice, piece)) {
      // A piece that was not taken by the choice node is still owned here; those already added are
      // left to that node.
      if (piece != nullptr) TextNodeSvc().FreeTextNode(piece);
      ok = false;
    }
  }
  if (!ok) {
    if (choice != nullptr) TextNodeSvc().FreeTextNode(choice);
    delete nodes;
    c->refreshing = 0;
    return false;
  }
  nodes->entries[kAnalyticChoiceEntry] = choice;
  // FillNumbers works on c->nodes, so the new nodes must be in the caption before it runs.
  caption::ReplaceText(obj, choice, nodes);
  FillNumbers(sketch, c, reading);
  c->refreshing = 0;
  return true;
}

// The text counts as built while the recorded choice node is still the caption's root. If another
// text has been put in its place, the next evaluation builds again.
bool Built(const Caption* c) {
  return c->nodes != nullptr && !c->nodes->entries.empty() &&
         c->nodes->entries[kAnalyticChoiceEntry] != nullptr &&
         c->nodes->entries[kAnalyticChoiceEntry] == c->text.root;
}

}  // namespace

int32_t AnalyticGroupStart(int32_t form) {
  if (form < 0 || form >= kAnalyticFormCount) return 0;
  // A form whose piece is 3 lies two places after its group's start, so form 5 would give 3.
  return form - (kAnalyticForms[static_cast<size_t>(form)].piece - 1);
}

// Counts on from the start while the pieces run 1, 2, 3 and so on. The next group begins again at
// 1, which ends the count, as does the end of the table.
int32_t AnalyticGroupSize(int32_t form) {
  const int32_t start = AnalyticGroupStart(form);
  int32_t n = 0;
  while (start + n < kAnalyticFormCount &&
         kAnalyticForms[static_cast<size_t>(start + n)].piece == n + 1) {
    ++n;
  }
  return n;
}

void EvaluateAnalyticText(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasCaptionLayout(obj)) return;
  Caption* c = AsCaption(obj);
  if (c->refreshing) return;
  int32_t needed = 0;
  // A nonzero answer puts the work off: the reported bits are gathered in stale and the text stays
  // as it was. Otherwise stale is cleared and the evaluation goes on.
  if (GObj::IsValueNeeded(sketch, obj, &needed) != 0) {
    c->stale |= needed;
    return;
  }
  c->stale = 0;
  Reading reading;
  if (!Read(sketch, obj, parents, &reading)) {
    // The old text is left in place; just the value is marked undefined.
    obj->defined = 0;
    return;
  }
  // A negative recorded unit is not compared, so it does not cause a rebuild when the sketch's
  // unit changes.
  const bool rebuild =
      !Built(c) || c->nodes->formGroup != AnalyticGroupStart(reading.form) ||
      (c->nodes->angleUnit >= 0 && c->nodes->angleUnit != sketch.defaults.angleUnit);
  if (rebuild) {
    if (!BuildText(sketch, obj, parents, reading)) return;
  } else {
    FillNumbers(sketch, c, reading);
  }
  // New numbers or another form can change the text's size, so the layout is reset after a refill
  // as well as after a build.
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->ResetLayout != nullptr) cls->ResetLayout(sketch, obj);
}

// Reverses the numbering: a group starting at 3 that shows alternative 2 is form 4. The answer is
// -1 for an object without a caption layout or a built text, or when no alternative is chosen.
int32_t AnalyticTextForm(const GObj* obj) {
  if (!HasCaptionLayout(obj)) return -1;
  const Caption* c = AsCaption(obj);
  if (!Built(c)) return -1;
  const int32_t piece = TextNodeSvc().ChoiceAlternative(c->nodes->entries[kAnalyticChoiceEntry]);
  return piece >= 1 ? c->nodes->formGroup + piece - 1 : -1;
}

// These four rows must match the cases in Read, since a row without a case there would evaluate as
// undefined.
void InstallAnalyticTexts() {
  for (int32_t row :
       {ToIndex(ConstraintRow::Coordinates), ToIndex(ConstraintRow::LinearEquation),
        ToIndex(ConstraintRow::CircleEquation), ToIndex(ConstraintRow::PolarCoordinates)}) {
    MutableConstraint(row)->Evaluate = &EvaluateAnalyticText;
  }
}

}  // namespace vel
