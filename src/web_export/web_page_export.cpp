/*
 * Walks a sketch's object list and writes each object that the construction table covers as one
 * numbered line, either as bare text or inside a complete web page. For each object the walk
 * checks that it can be exported, finds its table row and lets a writer follow the row's argument
 * codes and style flags. The export marks tie the steps together: they hold the numbers that later
 * lines use to refer to earlier objects, and they record what was left out. Parents must therefore
 * come before their dependents in the list. Writing may change the sketch, as labels and screen
 * copies can be updated on the way.
 */
#include "web_export/web_page_export.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "constructions/locus.h"
#include "constructions/parametric_color.h"
#include "constructions/point.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/caption_record.h"
#include "engine/services/document_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/packed_real.h"
#include "interaction/action_button.h"
#include "interaction/motion_params.h"
#include "values/calculation.h"
#include "values/expression_token.h"
#include "values/value_object.h"
#include "web_export/construction_table.h"
#include "web_export/grammar_text.h"
#include "web_export/page_template.h"

namespace vel {
namespace {

constexpr char kCrLf[] = "\r\n";
constexpr uint32_t kMarkNotExportable = 1;
constexpr int32_t kLabelLevel = 3;
constexpr int32_t kMaxLabelCharacters = 80;
constexpr int32_t kTextRoom = 4096;

// Export marks by object handle: 0 not handled, 1 not exportable, n + 2
// written as object n + 1. Kept beside the sketch, so that the objects'
// own mark fields, which other walks own, stay as they are.
class ExportMarks {
 public:
  // The table is sized once from the sketch's objects. A handle outside it reads as mark 0, and
  // setting its mark does nothing.
  explicit ExportMarks(const Sketch* sketch) : marks_(sketch->objects.size(), 0) {}
  uint32_t Get(const GObj* obj) const {
    const auto i = static_cast<size_t>(obj->self);
    return obj->self > 0 && i < marks_.size() ? marks_[i] : 0;
  }
  void Set(const GObj* obj, uint32_t mark) {
    const auto i = static_cast<size_t>(obj->self);
    if (obj->self > 0 && i < marks_.size()) marks_[i] = mark;
  }
  // The number an exported object is written as (0 for any other).
  int64_t Number(const GObj* obj) const {
    // Marks 0 and 1 both give 0, so an object that is not yet handled and one that was refused
    // look alike here. Mark 2 gives number 1.
    const uint32_t mark = Get(obj);
    return mark >= 2 ? static_cast<int64_t>(mark) - 1 : 0;
  }

 private:
  std::vector<uint32_t> marks_;
};

std::vector<GObj*> Parents(const Sketch& sketch, const GObj* obj) {
  std::vector<GObj*> parents;
  const int32_t count = ParentCount(sketch, obj);
  // Whatever ParentAt returns is kept, null included, so that an index in the result is still the
  // parent's position.
  for (int32_t i = 0; i < count; ++i) parents.push_back(ParentAt(sketch, obj, i));
  return parents;
}

std::vector<GObj*> Dependents(const Sketch& sketch, const GObj* obj) {
  std::vector<GObj*> dependents;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; items != nullptr && i < count; ++i) {
    // Handles that no longer resolve are dropped, so positions here need not match those in the
    // block.
    if (GObj* d = sketch.At(static_cast<ObjRef>(items[i]))) dependents.push_back(d);
  }
  return dependents;
}

bool IsHideShowButton(const GObj* obj) {
  const ActionButton* button = RowOf(*obj) == ConstraintRow::ActionButton ? AsButton(obj) : nullptr;
  return button != nullptr && (button->type == kButtonHide || button->type == kButtonShow);
}

// The label may be raised to its level first: that changes the sketch.
std::u16string LabelOf(Sketch& sketch, GObj* obj, int32_t limit) {
  char16_t buffer[256];
  const int32_t n = TemplateFieldSvc().GetLabelText(&sketch, obj, kLabelLevel, buffer, 256);
  // A negative count becomes an empty label. The limit must not exceed the buffer's 256 units, as
  // the string is copied straight from the buffer.
  int32_t length = std::clamp(n, 0, limit);
  // A character outside the basic plane stays whole or goes whole.
  if (length < n && length > 0 && buffer[length - 1] >= 0xD800 && buffer[length - 1] < 0xDC00) {
    --length;
  }
  return std::u16string(buffer, static_cast<size_t>(length));
}

// The object's formatted text as plain text.
std::u16string FormattedText(GObj* obj) {
  // Captions and value objects keep their text nodes in different places; an object of another
  // kind, or one without a node, gives an empty text.
  TextNode* node = nullptr;
  if (ClassOf(obj) == ObjectClass::Caption) {
    node = AsCaption(obj)->text.root;
  } else if (IsValueObject(obj)) {
    node = AsValueObject(obj)->labelNode;
  }
  if (node == nullptr) return {};
  std::u16string text(kTextRoom, u'\0');
  const int32_t n = TextNodeSvc().WritePlainText(node, text.data(), kTextRoom);
  // The string is first filled to its full room, so it must be cut back to the count written. A
  // negative count gives an empty text, and at most 4095 units are kept.
  text.resize(static_cast<size_t>(std::clamp(n, 0, kTextRoom - 1)));
  return text;
}

// Writes the line of one object. The read position, the element count and the style count run on
// through the whole line, so a writer serves for a single call of Write and each object needs a
// new one.
class ObjectWriter {
 public:
  ObjectWriter(Sketch& sketch, GObj* obj, const ConstructionRow& row, const ExportMarks& marks,
               bool styles, std::string* out)
      : sketch_(sketch), obj_(obj), row_(row), marks_(marks), styles_(styles), out_(out) {
    uint32_t count = 0;
    params_ = sketch.heap.GetBlockData(obj->params, &count);
    // The block's count is in 32-bit words while the read offsets are in bytes: 6 words make 24
    // bytes, room for three doubles.
    paramBytes_ = params_ != nullptr ? count * 4u : 0u;
  }

  // On a failing argument the output keeps the half-written line, so the caller passes a scratch
  // string and takes it over only on success.
  Status Write(int64_t number) {
    *out_ += '{';
    AppendGrammarInteger(number, out_);
    *out_ += "} ";
    *out_ += row_.name;
    *out_ += '(';
    // The codes must run in the row's order, because those that read the parameter block move a
    // shared read position on for the next one.
    for (int32_t code : row_.arguments) {
      if (code == 0) break;
      const Status status = Argument(code);
      if (status != kStatusOk) return status;
    }
    *out_ += ')';
    StyleSuffix();
    *out_ += ';';
    *out_ += kCrLf;
    return kStatusOk;
  }

 private:
  void Separator() {
    // A comma goes before every element but the first of a group. NextGroup resets the count,
    // which gives "1,2)(3" and not "1,2)(,3".
    if (elements_++ > 0) *out_ += ',';
  }
  void Number(double value) {
    Separator();
    AppendGrammarNumber(value, out_);
  }
  void Integer(int64_t value) {
    Separator();
    AppendGrammarInteger(value, out_);
  }
  void Quoted(std::u16string_view text) {
    Separator();
    *out_ += '\'';
    AppendEscapedText(text, out_);
    *out_ += '\'';
  }
  void NextGroup() {
    *out_ += ")(";
    elements_ = 0;
  }
  // A null object, or one that has no number, is written as 0, so the argument keeps its place in
  // the list.
  void Ref(const GObj* obj) { Integer(obj != nullptr ? marks_.Number(obj) : 0); }

  // Reads the next double of the parameter block at the read position;
  // a block too short reads 0 (the position still advances).
  double DoubleAt(uint32_t offset) const {
    // Offsets must be multiples of 4, since the block is addressed in words. In a 24-byte block
    // offset 16 is the last that reads a value; offset 24 gives 0.
    if (params_ == nullptr || offset + 8 > paramBytes_) return 0.0;
    return LoadParameterDouble(params_ + offset / 4);
  }
  // The advance may be larger than the 8 bytes read, which skips values the grammar does not take.
  double NextDouble(uint32_t advance) {
    const double value = DoubleAt(read_);
    read_ += advance;
    return value;
  }

  void Position() {
    // Without a view the sketch's own origin is the view's.
    const bool viewed = !sketch_.visibleRect.IsEmpty();
    // Positions are written relative to the top left corner of the view: a point at x 150 in a
    // view whose left edge is 100 goes out as 50.
    const double originX = viewed ? sketch_.visibleRect.left : 0;
    const double originY = viewed ? sketch_.visibleRect.top : 0;
    // Points use their own coordinates and return early; the other classes go through the screen
    // rectangle below.
    if (ClassOf(obj_) == ObjectClass::Point) {
      const Point* point = AsPoint(obj_);
      Number(point->x - originX);
      Number(point->y - originY);
      return;
    }
    // The rectangle's corner is the fallback. It stands for text boxes, for classes without an
    // anchor function and when that function returns 0.
    double x = obj_->screenRect.left;
    double y = obj_->screenRect.top;
    const GObjClass* cls = GetClass(obj_->classIndex);
    const bool textBox =
        ClassOf(obj_) == ObjectClass::Caption || ClassOf(obj_) == ObjectClass::Measurement ||
        ClassOf(obj_) == ObjectClass::Calculation || ClassOf(obj_) == ObjectClass::ActionButton;
    ScreenPoint anchor;
    if (!textBox && cls != nullptr && cls->GetAnchorPoint != nullptr &&
        // The anchor may bring the sketch's screen copies up to date.
        cls->GetAnchorPoint(sketch_, obj_, 0, &anchor) != 0) {
      x = anchor.x;
      y = anchor.y;
    }
    Number(x - originX);
    Number(y - originY);
  }

  void CutText() {
    const std::u16string text = FormattedText(obj_);
    const char16_t separator = RowOf(*obj_) == ConstraintRow::Coordinates ? u':' : u'=';
    const size_t at = text.find(separator);
    // Without a separator an empty quoted text is still written, so that the arguments after it do
    // not shift.
    if (at == std::u16string::npos) {
      Quoted(u"");
      return;
    }
    // Keeps the text up to and including the separator and one space after it: "AB = 5" gives "AB
    // = ".
    size_t end = at + 1;
    if (end < text.size() && text[end] == u' ') ++end;
    Quoted(std::u16string_view(text).substr(0, end));
  }

  // Writes the tokens in their stored order, each followed by a space, between apostrophes. An
  // object that is not a calculation gives an empty pair of apostrophes.
  void Expression() {
    Separator();
    *out_ += '\'';
    const bool function = IsFunctionObject(obj_);
    const vel::Expression* expression = ClassOf(obj_) == ObjectClass::Calculation
                                            ? &static_cast<Calculation*>(obj_)->expression
                                            : nullptr;
    for (int32_t k = 0; expression != nullptr && k < expression->tokenCount; ++k) {
      const uint16_t token = expression->tokens[k];
      const uint16_t cls = TokenClass(token);
      const uint16_t index = TokenIndex(token);
      // Operators and functions are tried first; only a token without a written form is then
      // sorted by its class.
      if (const char* written = WrittenOperator(token)) {
        *out_ += written;
        *out_ += ' ';
        continue;
      }
      switch (cls) {
        case kTokenConstant:
        case kTokenAngleConstant:
        case kTokenLengthConstant: {
          // In a function object the plain constant with index 0 stands for the variable, so "x"
          // is written in place of a number.
          if (cls == kTokenConstant && index == 0 && function) {
            *out_ += "x ";
            break;
          }
          const double value = expression->constants != nullptr && index < expression->constantCount
                                   ? expression->constants[index]
                                   : 0.0;
          // The sign goes out as a separate "!" after the magnitude: -2.5 is written "2.5 ! ". An
          // index past the constants gives 0.
          AppendGrammarNumber(std::fabs(value), out_);
          *out_ += value < 0 ? " ! " : " ";
          break;
        }
        // Index 0 becomes A and index 2 becomes C; from 25 on the letter stays Z, which keeps the
        // output within the alphabet.
        case kTokenValueRef:
          *out_ += static_cast<char>('A' + std::min<int32_t>(index, 25));
          *out_ += ' ';
          break;
        case kTokenFunctionCall:
          *out_ += "@f";
          *out_ += static_cast<char>('A' + std::min<int32_t>(index, 25));
          *out_ += ' ';
          break;
        default:
          // The parenthesis marker and the parser's own tokens write nothing.
          break;
      }
    }
    *out_ += '\'';
  }

  Status ButtonCaptions() {
    ActionButton* button = AsButton(obj_);
    if (button == nullptr || (button->type != kButtonHide && button->type != kButtonShow)) {
      return kWebExportUnwritable;
    }
    const int32_t mode = button->type;
    // Both modes' captions come from switching the button there and back;
    // the button is left as it was.
    SetHideShowButtonMode(sketch_, kButtonHide, obj_);
    std::u16string text = LabelOf(sketch_, obj_, kMaxLabelCharacters);
    SetHideShowButtonMode(sketch_, kButtonShow, obj_);
    // The hide caption comes first, then a bar, then the show caption. Each is cut to 80 units on
    // its own, so the whole has at most 161.
    text += u'|';
    text += LabelOf(sketch_, obj_, kMaxLabelCharacters);
    SetHideShowButtonMode(sketch_, mode, obj_);
    Quoted(text);
    return kStatusOk;
  }

  // Writes four groups in the order of the parents: pairs of target and path, speeds, once flags
  // and forward flags. Two targets could give "3,1,4,2)(1,5)(0,1)(1,0"; the outermost parentheses
  // come from Write.
  void AnimationTargets() {
    const std::vector<GObj*> targets = Parents(sketch_, obj_);
    std::vector<MotionParams> params(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
      // Defaults are set first, so a target whose record lies beyond the end of the block still
      // has usable values. Record i belongs to parent i.
      InitMotionParams(&params[i]);
      const uint32_t offset = static_cast<uint32_t>(i) * kMotionParamsSize;
      if (params_ != nullptr && offset + kMotionParamsSize <= paramBytes_) {
        ReadMotionParams(reinterpret_cast<const uint8_t*>(params_) + offset, kMotionParamsSize,
                         &params[i]);
      }
    }
    for (GObj* target : targets) {
      Ref(target);
      Ref(target != nullptr ? ParentAt(sketch_, target, 0) : nullptr);
    }
    NextGroup();
    for (const MotionParams& p : params) {
      // The fraction is dropped before the lower bound applies: 3.9 gives 3 and 0.4 gives 1. A
      // speed that is not finite also gives 1, as it could not be converted to an integer.
      const double speed = std::trunc(UnpackReal32(p.speed));
      Integer(std::isfinite(speed) ? std::max<int64_t>(1, static_cast<int64_t>(speed)) : 1);
    }
    NextGroup();
    for (const MotionParams& p : params) Integer(p.Once() ? 1 : 0);
    NextGroup();
    for (size_t i = 0; i < targets.size(); ++i) {
      const GObj* path = targets[i] != nullptr ? ParentAt(sketch_, targets[i], 0) : nullptr;
      const int32_t pathClass = path != nullptr ? path->classIndex : -1;
      const int32_t direction = params[i].Direction();
      // On a straight path any direction except "both" counts as forward. For the classes from
      // Circle to CircleInterior only the forward direction does, so a backward motion there gives
      // 0.
      const bool forward =
          (direction != kDirectionBoth && pathClass == ToIndex(ObjectClass::Straight)) ||
          (direction == kDirectionForward && pathClass >= ToIndex(ObjectClass::Circle) &&
           pathClass <= ToIndex(ObjectClass::CircleInterior));
      Integer(forward ? 1 : 0);
    }
  }

  // Carries out one argument code of the row. A code may write several elements, a group break or
  // nothing at all, so the number of codes is not the number of arguments. An unknown code, or one
  // that does not suit the object, returns kWebExportUnwritable.
  Status Argument(int32_t code) {
    switch (code) {
      case 1:
      case 16:
        Position();
        return kStatusOk;
      case 2:
        for (GObj* parent : Parents(sketch_, obj_)) Ref(parent);
        return kStatusOk;
      case 3: {
        const std::vector<GObj*> parents = Parents(sketch_, obj_);
        for (auto it = parents.rbegin(); it != parents.rend(); ++it) Ref(*it);
        return kStatusOk;
      }
      // The first parent moves to the end: parents numbered 5, 6, 7 are written 6,7,5.
      case 4: {
        const std::vector<GObj*> parents = Parents(sketch_, obj_);
        for (size_t i = 1; i < parents.size(); ++i) Ref(parents[i]);
        if (!parents.empty()) Ref(parents[0]);
        return kStatusOk;
      }
      // The second and third parents change places: 5, 6, 7 are written 5,7,6.
      case 5:
        Ref(ParentAt(sketch_, obj_, 0));
        Ref(ParentAt(sketch_, obj_, 2));
        Ref(ParentAt(sketch_, obj_, 1));
        return kStatusOk;
      case 6:
        NextGroup();
        return kStatusOk;
      case 7:
        Number(NextDouble(8));
        return kStatusOk;
      case 8: {
        const ActionButton* button = AsButton(obj_);
        const int32_t speed = button != nullptr ? button->flags : -1;
        // The button's values 0, 1 and 2 become 1, 3 and 5; any other value, or an object that is
        // no button, gives 0.
        Integer(speed == 0 ? 1 : speed == 1 ? 3 : speed == 2 ? 5 : 0);
        return kStatusOk;
      }
      // Reads one double and passes over the 16 bytes after it, so a following code starts 24
      // bytes further on.
      case 9:
        Number(NextDouble(24));
        return kStatusOk;
      case 10: {
        // The first value is the sine part and the second the cosine part: 1 and 0 give -1.5708.
        // The position moves on 32 bytes, past two values that are not used.
        const double first = DoubleAt(read_);
        const double second = DoubleAt(read_ + 8);
        read_ += 32;
        Number(-std::atan2(first, second));
        return kStatusOk;
      }
      case 11:
        Quoted(LabelOf(sketch_, obj_, kMaxLabelCharacters));
        return kStatusOk;
      case 12:
        CutText();
        return kStatusOk;
      case 13:
      case 22:
        Quoted(FormattedText(obj_));
        return kStatusOk;
      case 14:
        Number(IsValueObject(obj_) ? AsValueObject(obj_)->value : 0.0);
        return kStatusOk;
      case 15:
        Expression();
        return kStatusOk;
      case 17: {
        const GObj* path = ParentAt(sketch_, obj_, 0);
        if (path != nullptr && ClassOf(path) == ObjectClass::Circle) {
          // Here the cosine part comes first, the reverse of code 10: 0 and 1 give -1.5708. On a
          // path that is not a circle a single double is written as it is.
          const double first = DoubleAt(read_);
          const double second = DoubleAt(read_ + 8);
          read_ += 16;
          Number(-std::atan2(second, first));
        } else {
          Number(NextDouble(8));
        }
        return kStatusOk;
      }
      case 18: {
        // Uses the first, second and fifth of seven doubles, the fifth as a scale: with d0 0.25,
        // d1 0.5 and d4 2 the output is 1,-0.5.
        const double d0 = DoubleAt(read_);
        const double d1 = DoubleAt(read_ + 8);
        const double d4 = DoubleAt(read_ + 32);
        read_ += 56;
        Number(d4 * d1);
        Number(-(d4 * d0));
        return kStatusOk;
      }
      case 19:
        Integer(ClassOf(obj_) == ObjectClass::Locus ? AsLocus(obj_)->sampleCount : 0);
        return kStatusOk;
      case 20: {
        double end = 0.0;
        double start = 0.0;
        int32_t cycle = 0;
        // The settings arrive as end, cycle, start but are written as start, end, cycle.
        GetParametricColorSettings(sketch_, obj_, &end, &cycle, &start);
        Number(start);
        Number(end);
        Integer(cycle);
        return kStatusOk;
      }
      case 21:
        return ButtonCaptions();
      case 23:
      case 24: {
        // The genus is tested as well as the class, because the domain is only meant for function
        // plots and other loci share the same class.
        if (ClassOf(obj_) != ObjectClass::Locus ||
            GenusIsA(obj_->genus, Genus::FunctionPlot) == 0) {
          return kWebExportUnwritable;
        }
        const Locus* plot = AsLocus(obj_);
        if (code == 23) {
          Number(plot->domainMin);
          Number(plot->domainMax);
        } else {
          Integer(plot->sampleCount);
        }
        return kStatusOk;
      }
      case 25:
        AnimationTargets();
        return kStatusOk;
      default:
        return kWebExportUnwritable;
    }
  }

  void StyleItem(const std::string& item) {
    *out_ += styleItems_++ == 0 ? '[' : ',';
    *out_ += item;
  }

  // Most items need three things at once: styles wanted for this object, the row's flag and the
  // class's own attribute. The point label needs no row flag, and "hidden" does not depend on
  // styles being wanted, so an object hidden for good can still end in "[hidden]".
  void StyleSuffix() {
    const GObjClass* cls = GetClass(obj_->classIndex);
    const uint32_t classStyles = cls != nullptr && cls->GetStyleAttributes != nullptr
                                     ? cls->GetStyleAttributes(sketch_, obj_)
                                     : 0;
    if (styles_ && ClassOf(obj_) == ObjectClass::Point && obj_->label.shown != 0) {
      std::string item = "label('";
      AppendEscapedText(LabelOf(sketch_, obj_, kMaxLabelCharacters), &item);
      item += "')";
      StyleItem(item);
    }
    if (styles_ && (row_.style & kRowStyleColor) != 0 && (classStyles & kStyleAttrColor) != 0) {
      StyleItem(ColorWord(obj_->color));
    }
    if ((row_.style & kRowStyleHidden) != 0 && obj_->hidden != kShown) StyleItem("hidden");
    if (styles_ && (row_.style & kRowStyleTraced) != 0 && (classStyles & kStyleAttrTrace) != 0 &&
        obj_->traced != 0) {
      StyleItem("traced");
    }
    if (styles_ && (row_.style & kRowStyleLine) != 0 && (classStyles & kStyleAttrLineWidth) != 0) {
      // Values without a word, such as width 1, write nothing and leave the choice to the applet's
      // default.
      if (obj_->lineWidth == 0) StyleItem("hairline");
      if (obj_->lineWidth == 2) StyleItem("mediumLine");
      if (obj_->lineWidth == 3) StyleItem("thick");
      if (obj_->lineStyle == 0) StyleItem("dotted");
      if (obj_->lineStyle == 1) StyleItem("dashed");
    }
    if (styles_ && (row_.style & kRowStylePoint) != 0 &&
        (classStyles & kStyleAttrPointStyle) != 0) {
      if (obj_->pointStyle == 0) StyleItem("dot");
      if (obj_->pointStyle == 2) StyleItem("mediumPoint");
      if (obj_->pointStyle == 3) StyleItem("large");
    }
    if (styleItems_ > 0) *out_ += ']';
  }

  // Naming an object may give it its label, and anchors refresh screen
  // copies: the writer changes the sketch it reads.
  Sketch& sketch_;
  GObj* obj_;
  // The row and the marks are held by reference and must outlive the writer.
  const ConstructionRow& row_;
  const ExportMarks& marks_;
  bool styles_;
  std::string* out_;
  const uint32_t* params_ = nullptr;
  uint32_t paramBytes_ = 0;
  // Byte offset into the parameter block, moved on by the argument codes that read from it.
  uint32_t read_ = 0;
  int32_t elements_ = 0;
  int32_t styleItems_ = 0;
};

// Refusal spreads downwards: once an object is left out, each object that has it as a parent is
// refused too, and so on along the chain.
bool Exportable(const Sketch& sketch, const GObj* obj, const ExportMarks& marks) {
  const std::vector<GObj*> parents = Parents(sketch, obj);
  for (const GObj* parent : parents) {
    // A parent that was not written cannot be referred to by number.
    if (parent == nullptr || marks.Number(parent) == 0) return false;
  }
  if (ClassOf(obj) == ObjectClass::Measurement && RowOf(*obj) == ConstraintRow::Free) {
    // A free measurement names its value through its label parts and
    // label node; without both the applet has nothing to show.
    const ValueObject* value = AsValueObject(obj);
    if (value->labelParts == nullptr || value->labelNode == nullptr) return false;
  }
  if (RowOf(*obj) == ConstraintRow::Locus || RowOf(*obj) == ConstraintRow::TransformLocus) {
    // A missing parent gives class -1, so a locus with too few parents fails the tests below. Null
    // parents were already ruled out above.
    auto classOf = [&](size_t i) { return i < parents.size() ? parents[i]->classIndex : -1; };
    const int32_t first = classOf(0);
    const int32_t second = classOf(1);
    if (first != ToIndex(ObjectClass::Point) && first != ToIndex(ObjectClass::Straight))
      return false;
    // The second parent must be a path: a class from Straight to CircleInterior, or an axis. This
    // relies on the order of the class indices.
    if (!(second >= ToIndex(ObjectClass::Straight) &&
          second <= ToIndex(ObjectClass::CircleInterior)) &&
        second != ToIndex(ObjectClass::Axis)) {
      return false;
    }
    if (classOf(2) != ToIndex(ObjectClass::Point)) return false;
  }
  if (RowOf(*obj) == ConstraintRow::ActionButton) {
    const ActionButton* button = AsButton(obj);
    if (button != nullptr && button->type == kButtonAnimate) {
      for (const GObj* parent : parents) {
        // The writer names the first parent of each target as its path, so an animation is refused
        // unless all its targets are points on paths.
        if (RowOf(*parent) != ConstraintRow::PointOnPath) return false;
      }
    }
  }
  return true;
}

// Hidden objects keep their styles when a hide/show button, a link text or
// a pegged text depends on them: the page can show them.
bool WritesStyles(const Sketch& sketch, const GObj* obj) {
  if (obj->hidden == kShown) return true;
  for (const GObj* dependent : Dependents(sketch, obj)) {
    if (IsHideShowButton(dependent) || RowOf(*dependent) == ConstraintRow::HyperlinkText ||
        RowOf(*dependent) == ConstraintRow::PeggedText) {
      return true;
    }
  }
  return false;
}

// Returns kWebExportPartial for an object that is merely left out. Other failures come from the
// writer, and the output then stays untouched, because the line is built apart and appended only
// when complete.
Status ExportObject(Sketch& sketch, GObj* obj, const ExportMarks& marks, int64_t number,
                    std::string* out) {
  if (!Exportable(sketch, obj, marks)) return kWebExportPartial;
  const ConstructionRow* row = FindConstructionRow(sketch, obj);
  if (row == nullptr) return kWebExportPartial;
  std::string line;
  ObjectWriter writer(sketch, obj, *row, marks, WritesStyles(sketch, obj), &line);
  const Status status = writer.Write(number);
  if (status == kStatusOk) *out += line;
  return status;
}

// Goes through the list once. An object left out is marked and the walk goes on; any other failure
// ends it at once, with the earlier lines still in the text.
Status WriteConstructionWithMarks(Sketch& sketch, ExportMarks* marks, std::string* text) {
  Status result = kWebExportComplete;
  int64_t written = 0;
  for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr; obj = sketch.At(obj->next)) {
    if (marks->Get(obj) != 0) continue;
    // The number is only proposed here. An object that is left out does not use it up, so the
    // written numbers run without gaps.
    const Status status = ExportObject(sketch, obj, *marks, written + 1, text);
    if (status == kWebExportPartial) {
      marks->Set(obj, kMarkNotExportable);
      result = kWebExportPartial;
    } else if (status != kStatusOk) {
      return status;
    } else {
      ++written;
      // The count has already gone up, so the mark is the object's number plus one: the first
      // object written gets mark 2, which Number reads back as 1.
      marks->Set(obj, static_cast<uint32_t>(written + 1));
    }
  }
  return result;
}

}  // namespace

Status WriteConstruction(Sketch* sketch, std::string* text, int32_t* unexported) {
  // Set before the null check, so the caller's count is defined even without a sketch.
  if (unexported != nullptr) *unexported = 0;
  if (sketch == nullptr) return kWebExportComplete;
  ExportMarks marks(sketch);
  const Status status = WriteConstructionWithMarks(*sketch, &marks, text);
  if (unexported != nullptr) {
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      if (marks.Get(obj) == kMarkNotExportable) ++*unexported;
    }
  }
  return status;
}

// Appends to the page and does not clear it. The marks are made here and not inside
// WriteConstruction, because they are needed again afterwards to select what was left out.
Status ExportWebPage(Sketch* sketch, std::u16string_view fileName, std::string* page,
                     const WebPageLinks& links) {
  if (sketch == nullptr) return kStatusFailure;

  WebPageSettings settings;
  settings.title = WebPageTitle(sketch->name, fileName);
  const ShortRect& view = sketch->visibleRect;
  // Without a view the applet is given size 0 by 0.
  settings.width = view.IsEmpty() ? 0 : view.right - view.left;
  settings.height = view.IsEmpty() ? 0 : view.bottom - view.top;
  settings.angleUnit = sketch->defaults.angleUnit;
  const auto& factors = DocumentSvc().Preferences().unitFactors;
  // The unit is held to 0 to 2 before it is used as an index. Unit 0 means a factor of 1; units 1
  // and 2 take theirs from the preferences.
  const int32_t unit = std::clamp(sketch->defaults.lengthUnit, 0, 2);
  settings.pixelsPerLengthUnit = unit == 0 ? 1.0 : factors[static_cast<size_t>(unit)];
  settings.background = sketch->defaults.colors[7];
  settings.links = links;

  AppendPageHead(settings, page);
  ExportMarks marks(sketch);
  const Status status = WriteConstructionWithMarks(*sketch, &marks, page);
  // A partial export still gets its tail and is a complete page. After a failure the page is left
  // with its attribute open, so the caller has to look at the status before using it.
  if (!IsFailure(status)) AppendPageTail(settings, page);

  if (status == kWebExportPartial) {
    // The user sees what the page lacks.
    ClearSelection(*sketch);
    for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
      // Hidden objects that were left out are not selected, so the selection can be smaller than
      // the number of missing objects.
      if (marks.Get(obj) == kMarkNotExportable && obj->hidden == kShown) {
        SelectObject(*sketch, obj);
      }
    }
  }
  return status;
}

}  // namespace vel
