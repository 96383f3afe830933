/*
 * Implements calculation and function objects: their creation requests, their set-up and
 * evaluation, and their document record. Expressions arrive as token arrays in a
 * CalculationRequest; Init takes those tokens over, merges repeated parents, parses them and
 * installs the parent list the parser returns. An expression without tokens marks a function
 * backed by sampled data, and evaluation, labelling and shadow copying all branch on that.
 * TransferClassData connects live objects, creation requests and the byte record, so token
 * ownership depends on which endpoint the data came from. InstallCalculationClass hooks the
 * methods into the class and constraint tables.
 */
#include "values/calculation.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/base/little_endian.h"
#include "engine/base/string_list.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "values/expression_eval.h"
#include "values/measurement.h"

namespace vel {
namespace {

bool IsConstantToken(uint16_t t) {
  const uint16_t c = TokenClass(t);
  return c == kTokenConstant || c == kTokenAngleConstant || c == kTokenLengthConstant;
}

// Removes repeated parents, renumbering the references and calls of the
// tokens: index i of a repeat becomes its first occurrence j, every index
// above i moves down by one.
void MergeDuplicateParents(std::vector<uint32_t>* parents, uint16_t* tokens, int32_t count) {
  // Index i advances only when the item is unique. After an erase the next item has moved into
  // slot i and must be tested itself. Parents {7, 9, 7, 4} become {7, 9, 4}: at i = 2 the repeat
  // matches j = 0, so tokens with index 2 now use 0 and those with index 3 use 2.
  for (size_t i = 1; i < parents->size();) {
    size_t j = 0;
    while (j < i && (*parents)[j] != (*parents)[i]) ++j;
    if (j == i) {
      ++i;
      continue;
    }
    parents->erase(parents->begin() + static_cast<std::ptrdiff_t>(i));
    for (int32_t k = 0; k < count; ++k) {
      const uint16_t c = TokenClass(tokens[k]);
      if (c != kTokenValueRef && c != kTokenFunctionCall) continue;
      const uint16_t index = TokenIndex(tokens[k]);
      if (index == i) {
        // Class and index share one 16-bit token. The replacement index is always smaller than the
        // old one, so it cannot spill into the class bits.
        tokens[k] = static_cast<uint16_t>(c | j);
      } else if (index > i) {
        tokens[k] = static_cast<uint16_t>(c | (index - 1));
      }
    }
  }
}

// Copies the items into a new heap block that the caller must free. An empty list gives handle 0
// with ok still true, which is why failure is reported through ok and not through the handle.
HeapHandle BlockOf(SketchHeap& heap, const std::vector<uint32_t>& items, bool* ok) {
  HeapHandle h = 0;
  *ok = true;
  for (uint32_t item : items) {
    if (!heap.AppendPointer(&h, item)) {
      heap.Free(&h);
      *ok = false;
      return 0;
    }
  }
  return h;
}

// Returns a copy, so the caller can merge and renumber the list while obj->parents stays as it
// was. A block without data gives an empty list.
std::vector<uint32_t> ParentList(const SketchHeap& heap, const GObj* obj) {
  uint32_t count = 0;
  const uint32_t* items = heap.GetBlockData(obj->parents, &count);
  return items != nullptr ? std::vector<uint32_t>(items, items + count) : std::vector<uint32_t>();
}

bool IsExternal(const TransferEndpoint& e) {
  return e.kind == kEndpointMemory || e.kind == kEndpointFile;
}

}  // namespace

// --- creation records -------------------------------------------------------

bool CalculationRequest::SetTokens(const uint16_t* newTokens, int32_t newCount) {
  ExpressionSource source;
  // The new array is obtained before the old one is freed, so a failure leaves the request as it
  // was.
  if (!SetExpressionSourceTokens(&source, newTokens, newCount)) return false;
  if (tokens != nullptr) FreeMemory(tokens);
  tokens = source.tokens;
  count = source.count;
  return true;
}

// Clearing the pointer and count lets a request be released again without freeing its tokens
// twice. The request structure itself is not freed.
void CalculationRequest::Release(CalculationRequest* request) {
  if (request == nullptr) return;
  if (request->tokens != nullptr) FreeMemory(request->tokens);
  request->tokens = nullptr;
  request->count = 0;
  ValueDisplaySettings::Release(request);
}

// Builds a request holding a single token of value 0. The request is overwritten without being
// released, so it must not own tokens on entry. A failure leaves it with none.
int32_t CalculationRequest::InitEmptyExpression(Sketch* sketch, int32_t kind,
                                                CalculationRequest* request) {
  if (request == nullptr) return 0;
  *request = CalculationRequest{};
  const uint16_t zero = 0;
  if (!request->SetTokens(&zero, 1)) return 0;
  request->kind = kind;
  if (!ValueDisplaySettings::Init(
          sketch, kind == kExprCalculation ? kMeasureCalculation : kMeasureParameter, request)) {
    CalculationRequest::Release(request);
    return 0;
  }
  // Set after ValueDisplaySettings::Init so that the defaults filled in there cannot replace it.
  request->displayMode = kDisplayLabel;
  return 1;
}

// --- units and genera --------------------------------------------------------

bool Calculation::IsParameter(const GObj* obj) {
  // Decides from the token pattern alone whether the expression is just a literal number.
  // Operators follow their operands, so the accepted forms are a constant with an optional
  // negation, or three constants, each optionally negated, closed by power and multiply. For
  // example 3, 10, 5, power, multiply stands for 3 * 10^5. References, calls and other operators
  // make it an ordinary calculation.
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return false;
  const Calculation* c = AsCalculation(obj);
  if (c->source.kind != kExprCalculation || c->expression.tokens == nullptr) return false;
  const uint16_t* t = c->expression.tokens;
  const int32_t n = c->expression.tokenCount;
  int32_t i = 0;
  auto negation = [&]() {
    if (i < n && t[i] == kTokenNegate) ++i;
  };
  auto plain = [&]() { return i < n && TokenClass(t[i]) == kTokenConstant ? (++i, true) : false; };
  // Only the first constant may be an angle or length constant; the two after it must be plain, as
  // the plain lambda checks.
  if (n < 1 || !IsConstantToken(t[0])) return false;
  i = 1;
  negation();
  if (i == n) return true;
  if (!plain()) return false;
  negation();
  if (!plain()) return false;
  negation();
  // Exactly two tokens must remain, which also bounds the reads of t[i] and t[i + 1]. In the
  // five-token example i is 3 here, and 3 + 2 equals n.
  if (i + 2 != n) return false;
  return t[i] == kTokenPower && t[i + 1] == kTokenMultiply;
}

// Goes by the genus already stored on the object, whereas Calculation::IsParameter inspects the
// tokens. The two can differ until ClassifyCalculationUnits has run.
bool IsParameterObject(const GObj* obj) {
  if (obj == nullptr) return false;
  return GenusIsA(obj->genus, Genus::Parameter) || GenusIsA(obj->genus, Genus::DistanceParameter) ||
         GenusIsA(obj->genus, Genus::AngleParameter);
}

// Picks the genus from the unit powers of the parsed expression, so it must run after
// c->expression is set. Length power 1 with angle power 0 gives a distance; a length divided by a
// length has both powers 0 and stays scalar. Mixed units and combinations not listed also fall
// back to the scalar or plain parameter genus.
void ClassifyCalculationUnits(GObj* obj) {
  const bool parameter = Calculation::IsParameter(obj);
  const Expression& e = AsCalculation(obj)->expression;
  int32_t genus = parameter ? ToIndex(Genus::Parameter) : ToIndex(Genus::ScalarValue);
  if (!e.mixed) {
    if (e.anglePower == 1 && e.lengthPower == 0) {
      genus = parameter ? ToIndex(Genus::AngleParameter) : ToIndex(Genus::AngleValue);
    } else if (e.lengthPower == 1 && e.anglePower == 0) {
      genus = parameter ? ToIndex(Genus::DistanceParameter) : ToIndex(Genus::DistanceValue);
    } else if (e.lengthPower == 2 && e.anglePower == 0) {
      genus = 45;
    }
  }
  obj->genus = genus;
}

// --- class slots ------------------------------------------------------------

int32_t Calculation::Init(Sketch& sketch, GObj* obj, void* data) {
  // Builds the object's state from the request and uses up the request's tokens. Returns 0 on
  // failure; a null object only releases the request and counts as success.
  auto* request = static_cast<CalculationRequest*>(data);
  if (obj == nullptr) {
    if (request != nullptr) CalculationRequest::Release(request);
    return 1;
  }
  CalculationRequest local;
  if (request == nullptr) {
    // Objects read without an expression get the empty one.
    const int32_t kind = RowOf(*obj) == ConstraintRow::Function ? kExprYOfX : kExprCalculation;
    if (!CalculationRequest::InitEmptyExpression(&sketch, kind, &local)) return 0;
    request = &local;
  }
  Calculation* c = AsCalculation(obj);
  if (request->kind < kExprYOfX || request->kind > kExprCalculation || request->count < 0) {
    CalculationRequest::Release(request);
    return 0;
  }
  c->source.kind = request->kind;
  c->source.count = request->count;
  c->source.tokens = request->tokens;
  // The object owns the tokens from here on. The request is emptied so that releasing it cannot
  // free them, and the failure paths below release only the display settings.
  request->tokens = nullptr;
  request->count = 0;
  // The notation flag applies to functions only; for a plain calculation it is always 0.
  c->notationFlag = request->kind != kExprCalculation && (request->flags & kCalcNoNotation) == 0;
  c->program = nullptr;
  c->programStamp = 0;
  c->programUndefined = 0;

  if (c->source.count > 0) {
    c->editableInPlace =
        request->kind == kExprCalculation && (request->flags & kCalcEditableInPlace);
    c->motion = request->motion;
    c->expression = Expression{};
    std::vector<uint32_t> parents = ParentList(sketch.heap, obj);
    // Renumbers c->source.tokens in place, so the stored source and the parsed expression agree on
    // the merged parent order.
    MergeDuplicateParents(&parents, c->source.tokens, c->source.count);
    bool ok = true;
    HeapHandle merged = BlockOf(sketch.heap, parents, &ok);
    if (!ok) {
      ValueDisplaySettings::Release(request);
      return 0;
    }
    // A derivative is parsed with its first parent as the defining object; every other row passes
    // null.
    GObj* defining = RowOf(*obj) == ConstraintRow::Derivative && !parents.empty()
                         ? sketch.At(static_cast<ObjRef>(parents[0]))
                         : nullptr;
    HeapHandle newParents = 0;
    Expression parsed;
    int32_t where = -1;
    const int32_t code =
        ParseExpression(&sketch, defining, &newParents, &c->source, merged, &parsed, &where);
    sketch.heap.Free(&merged);
    if (code != kParseOk) {
      // The old parent list is still attached at this point, so a parse error leaves the object's
      // dependencies unchanged.
      sketch.heap.Free(&newParents);
      ValueDisplaySettings::Release(request);
      return 0;
    }
    // The links from the old parents must go before their block is freed and the parser's list
    // takes its place.
    GObj::DetachFromParents(sketch, obj);
    sketch.heap.Free(&obj->parents);
    if (!GObj::SetParents(sketch, obj, newParents)) {
      FreeExpression(&parsed);
      ValueDisplaySettings::Release(request);
      return 0;
    }
    // Stored only once the parents are set, because the references in the expression are indices
    // into that list.
    c->expression = parsed;
    if (request->kind == kExprCalculation) {
      const int32_t genus = obj->genus;
      ClassifyCalculationUnits(obj);
      // A key increment of 0 means the request carried no motion settings, so a parameter gets the
      // defaults. The classified genus is already in place when they are chosen.
      if (Calculation::IsParameter(obj) && c->motion.keyIncrement == 0) {
        Parameter::InitMotionDefaults(&sketch, obj, -1);
      }
      // While a document is being read, the genus the object came with wins over the one just
      // derived.
      if (IsReadingContext(sketch.creationContext)) obj->genus = genus;
    }
  } else {
    // With no tokens there is nothing to parse. The null expression.tokens left here is what later
    // sends EvaluateAt to the sampled data.
    c->expression = Expression{};
    c->hasSampledData = 1;
  }
  return InitValueObject(sketch, obj, request, request->kind);
}

void Calculation::Destroy(Sketch&, GObj* obj) {
  Calculation* c = AsCalculation(obj);
  ValueObject::FreeTextData(obj);
  FreeExpressionSource(&c->source);
  // A shadow shares the expression of the object it was copied from, so only the original frees
  // it. Resetting the field afterwards drops the dangling pointers in both cases.
  if (!obj->isShadow) FreeExpression(&c->expression);
  c->expression = Expression{};
  SampledFunction::Free(&c->sampled);
  ReleaseProgram(obj);
}

// Returns null for a function backed by sampled data, since there is no expression to share. The
// original must outlive the shadow's use of the shared expression.
GObj* Calculation::CreateShadowCopy(Sketch& sketch, GObj* obj) {
  const Calculation* c = AsCalculation(obj);
  if (c->expression.tokens == nullptr) return nullptr;
  GObj* copy = Measurement::CreateShadowCopy(sketch, obj);
  if (copy == nullptr) return nullptr;
  Calculation* s = AsCalculation(copy);
  s->source.kind = c->source.kind;
  s->notationFlag = c->notationFlag;
  s->expression = c->expression;  // shared; the shadow never frees it
  s->program = nullptr;           // it compiles and releases its own
  s->programStamp = 0;
  s->programUndefined = 0;
  s->motion = c->motion;
  s->editableInPlace = c->editableInPlace;
  return copy;
}

void Calculation::Evaluate(Sketch& sketch, GObj* obj, GObj** /*parents*/) {
  ReleaseProgram(obj);  // its values are frozen in it
  Calculation* c = AsCalculation(obj);
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
  double v = 0.0;
  c->valueDefined = EvaluateExpression(sketch, c->expression,
                                       std::span<const uint32_t>(items, count), nullptr, &v);
  // An undefined result leaves the previous value in place, so readers must check valueDefined
  // before using value.
  if (c->valueDefined) c->value = v;
}

// Builds the name part of the label from a text template, once: an existing name part is kept. The
// template depends on whether the function has an expression and whether it is an approximate
// derivative.
void Calculation::BuildValueTemplate(Sketch& sketch, GObj* obj, GObj** /*parents*/) {
  Calculation* c = AsCalculation(obj);
  if (ValueObject::LabelPart(obj, kLabelPartName) != nullptr || c->busy) return;
  // Guards against re-entry, because parsing the template calls back into object text
  // substitution, which may come round to this object. Every path after this line must reach the
  // reset at the end.
  c->busy = 1;
  const int32_t entry = c->expression.tokens == nullptr                ? 60
                        : GenusOf(obj) == Genus::ApproximateDerivative ? 59
                                                                       : 58;
  const std::u16string text = ValueListString(StringList::ShortText, entry);
  // Scope and context live on the stack and are handed over by pointer, so they are valid only
  // during the parse call. The callback receives the scope through its data argument.
  ValueTextScope scope{&sketch, obj};
  TextTemplateContext context;
  context.data = &scope;
  context.sketch = &sketch;
  context.substitute = [](void* data, const char16_t* key, int32_t length, TextNode** out) {
    const auto* in = static_cast<const ValueTextScope*>(data);
    return TextNodeSvc().SubstituteObjectKey(*in->sketch, in->object, key, length, out);
  };
  TextNode* node = nullptr;
  const int32_t code = TextNodeSvc().ParseTextTemplate(context, &node, text.c_str());
  if ((code == 0 || code == 1) && node != nullptr) {
    if (c->labelNode != nullptr) TextNodeSvc().FreeTextNode(c->labelNode);
    c->labelNode = node;
    if (c->labelParts == nullptr) {
      c->labelParts = new (std::nothrow) LabelParts(kLabelPartCount, nullptr);
    }
    // labelNode and the name part point to the same node, so it must be freed only once.
    if (c->labelParts != nullptr) (*c->labelParts)[kLabelPartName] = node;
    if (obj->givenIndex == -1) ValueObject::UpdateBounds(obj);
  } else if (node != nullptr) {
    TextNodeSvc().FreeTextNode(node);
  }
  c->busy = 0;
}

// A function has no single value to compute, so this only discards the compiled program and makes
// sure the label exists. Values are produced on demand by EvaluateAt.
void Calculation::EvaluateFunction(Sketch& sketch, GObj* obj, GObj** parents) {
  ReleaseProgram(obj);
  BuildValueTemplate(sketch, obj, parents);
}

// Evaluates at *x without storing anything in the object. Sampled data needs an x, while an
// expression is evaluated even when x is null. The return value tells whether the result is
// defined.
bool Calculation::EvaluateAt(const Sketch& sketch, GObj* obj, double* value, const double* x) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Calculation) return false;
  const Calculation* c = AsCalculation(obj);
  if (c->expression.tokens == nullptr)
    return x != nullptr && EvaluateSampledFunction(sketch, obj, *x, value);
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
  return EvaluateExpression(sketch, c->expression, std::span<const uint32_t>(items, count), x,
                            value) != 0;
}

// Compares kind and tokens only. References are indices into a parent list, so equal tokens over
// different parents also match; a caller who needs the same calculation must compare the parents
// too.
bool Calculation::SameExpression(const GObj* obj, const void* data) {
  const auto* request = static_cast<const CalculationRequest*>(data);
  if (obj == nullptr || request == nullptr || ClassOf(obj) != ObjectClass::Calculation)
    return false;
  const ExpressionSource& s = AsCalculation(obj)->source;
  if (s.kind != request->kind || s.count != request->count) return false;
  return s.count == 0 || (s.tokens != nullptr && request->tokens != nullptr &&
                          std::equal(s.tokens, s.tokens + s.count, request->tokens));
}

int32_t Calculation::BuildLabelNode(Sketch&, GObj* obj) {
  return AsCalculation(obj)->source.kind == kExprCalculation ? kValueLabelCapabilities : 5;
}

// The evaluator is supplied through a module hook. Without one installed, sampled functions are
// simply undefined everywhere.
bool EvaluateSampledFunction(const Sketch& sketch, const GObj* obj, double x, double* value) {
  const SampledFunctionFn evaluate =
      sketch.modules.Hooks<SampledFunctionSourceHook>().Get().evaluate;
  return evaluate != nullptr && obj != nullptr && value != nullptr && evaluate(obj, x, value);
}

// --- the document record ----------------------------------------------------

int32_t CalculationRecordSize(int32_t tokenCount) {
  return kCalculationRecordFixed + 2 * std::max(tokenCount, 0);
}

// Parses one record and reports its length in used. The output is replaced only after everything
// has been read, so a failure leaves it intact; its source must be valid on entry because its old
// tokens are freed. Recoverable oddities come back as a non-failing status.
Status ReadCalculationRecord(const uint8_t* bytes, int32_t size, CalculationRecord* out,
                             int32_t* used) {
  if (used != nullptr) *used = 0;
  if (bytes == nullptr || out == nullptr || size < 12) return kStatusMalformed;
  if (le::Get32(bytes) != kCalculationRecordVersion) return kStatusMalformed;
  // Held in 64 bits so that the sums with header and token count below cannot wrap.
  const int64_t total = le::Get32(bytes + 4);
  const int64_t header = le::Get32(bytes + 8);
  // The header must hold at least the 16-bit count and kind, hence the minimum of 4. Together
  // these checks keep the header inside the given bytes.
  if (total < header + 12 || header < 4 || total > size) return kStatusMalformed;
  Status status = kStatusOk;
  const uint8_t* h = bytes + 12;
  CalculationRecord record;
  const int32_t count = le::Get16(h);
  record.kind = le::Get16(h + 2);
  if (header >= kCalculationHeaderSize) {
    if (header > kCalculationHeaderSize) status = kStatusLongRecord;
    record.modeFlags = le::Get16(h + 4);
    record.flags = le::Get16(h + 6);
    record.motion.modeFlags = record.modeFlags;
    record.motion.keyIncrement = le::GetDouble(h + 8);
    record.motion.rangeMin = le::GetDouble(h + 16);
    record.motion.rangeMax = le::GetDouble(h + 24);
    record.motion.step = le::GetDouble(h + 32);
    record.motion.duration = le::GetDouble(h + 40);
  } else {
    // A shorter header is accepted, and the flags and motion keep their default values.
    status = kStatusShortRecord;
  }
  if (record.kind > kExprCalculation) status = WorstStatus(status, kStatusUnknownCode);
  const int64_t tokensAt = 12 + header;
  // Tokens start after the header's stated length, not a fixed offset, so a longer header is
  // skipped correctly. With a 48-byte header and 3 tokens they occupy bytes 60 to 65, and total
  // must be at least 66.
  if (tokensAt + 2 * static_cast<int64_t>(count) > total) return kStatusMalformed;
  if (tokensAt + 2 * static_cast<int64_t>(count) < total || total < size) {
    status = WorstStatus(status, kStatusLongRecord);
  }
  record.source.kind = record.kind;
  const Status tokens = ReadExpressionTokens(
      bytes + tokensAt, static_cast<int32_t>(total - tokensAt), count, &record.source);
  if (IsFailure(tokens)) return tokens;
  FreeExpressionSource(&out->source);
  *out = record;
  if (used != nullptr) *used = static_cast<int32_t>(total);
  return status;
}

Status WriteCalculationRecord(const CalculationRecord& record, uint8_t* bytes, int32_t size) {
  const int32_t count = record.source.count;
  // The count is stored in 16 bits, so more than 65535 tokens cannot be represented.
  if (count < 0 || count > 0xffff || (count > 0 && record.source.tokens == nullptr)) {
    return kStatusMalformed;
  }
  const int32_t total = CalculationRecordSize(count);
  if (bytes == nullptr || size < total) return kStatusMalformed;
  le::Put32(bytes, kCalculationRecordVersion);
  le::Put32(bytes + 4, static_cast<uint32_t>(total));
  le::Put32(bytes + 8, kCalculationHeaderSize);
  uint8_t* h = bytes + 12;
  le::Put16(h, static_cast<uint16_t>(count));
  le::Put16(h + 2, static_cast<uint16_t>(record.kind));
  le::Put16(h + 4, record.modeFlags);
  le::Put16(h + 6, record.flags);
  le::PutDouble(h + 8, record.motion.keyIncrement);
  le::PutDouble(h + 16, record.motion.rangeMin);
  le::PutDouble(h + 24, record.motion.rangeMax);
  le::PutDouble(h + 32, record.motion.step);
  le::PutDouble(h + 40, record.motion.duration);
  // Byte 60 is the 12-byte prefix plus four 16-bit fields and five doubles, 8 + 40 bytes. The
  // reader looks for tokens at 12 plus the stored header length, so changing the fields means
  // changing both.
  for (int32_t i = 0; i < count; ++i) le::Put16(bytes + 60 + 2 * i, record.source.tokens[i]);
  return kStatusOk;
}

// Moves the display record first, then this class's record, from an object or bytes to a creation
// request or bytes. A size query takes the same path but only fills in dst.size.
Status Calculation::TransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  if (context->op == kTransferSwap) return kStatusNoSwap;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  int32_t srcUsed = 0;
  int32_t dstUsed = 0;
  // The byte counts returned here are the offsets at which the calculation record begins on each
  // side.
  Status status = TransferDisplayRecord(context, &srcUsed, &dstUsed);
  if (IsFailure(status)) return status;
  const bool toCreation = dst.kind == kEndpointCreation;
  auto* request = toCreation ? reinterpret_cast<CalculationRequest*>(dst.position) : nullptr;
  // The display step may already have filled the creation request, so failures from here on
  // release it.
  auto fail = [&](Status s) {
    if (toCreation) CalculationRequest::Release(request);
    return s;
  };

  // The record from its source.
  CalculationRecord record;
  const Calculation* c = nullptr;
  if (src.kind == kEndpointObject) {
    c = AsCalculation(EndpointObject(*context, src));
    record.kind = c->source.kind;
    record.modeFlags = c->motion.modeFlags;
    // These bits return through request->flags, where Init turns them back into notationFlag and
    // editableInPlace. The second is recorded only with tokens present, the one case in which Init
    // sets it.
    record.flags = static_cast<uint16_t>((c->notationFlag == 0 ? 1 : 0) |
                                         (c->source.count > 0 && c->editableInPlace ? 2 : 0));
    record.motion = c->motion;
    record.source.kind = c->source.kind;
    record.source.count = c->source.count;
    record.source.tokens = c->source.tokens;  // borrowed
  } else {
    const int32_t left = src.size < 0 ? -1 : src.size - srcUsed;
    if (src.size >= 0 && left < 12) return fail(kStatusMalformed);
    const uint8_t* at = src.position + srcUsed;
    int32_t available = left;
    if (available < 0) {
      // Not given: trust the record's own length field.
      available = static_cast<int32_t>(std::min<uint32_t>(le::Get32(at + 4), 0x7fffffff));
    }
    if (context->op == kTransferSize) {
      if (available < 12 || le::Get32(at) != kCalculationRecordVersion)
        return fail(kStatusMalformed);
      const int64_t header = le::Get32(at + 8);
      if (header < 4 || 12 + header + 2 > available) return fail(kStatusMalformed);
      // Sizing needs only the token count, so the tokens are neither read nor allocated.
      record.source.count = le::Get16(at + 12);
    } else {
      int32_t used = 0;
      status = WorstStatus(status, ReadCalculationRecord(at, available, &record, &used));
      if (IsFailure(status)) return fail(status);
      srcUsed += used;
    }
  }
  const bool borrowed = c != nullptr;
  // Tokens borrowed from a live object must survive the transfer; only those read from bytes are
  // freed.
  auto release = [&]() {
    if (!borrowed) FreeExpressionSource(&record.source);
  };

  if (context->op == kTransferSize) {
    dst.size = toCreation ? static_cast<int32_t>(sizeof(CalculationRequest))
                          : dst.size + CalculationRecordSize(record.source.count);
    release();
    return status;
  }
  if (toCreation) {
    // The new object owns its tokens: an object's own are only borrowed.
    if (borrowed) {
      ExpressionSource own;
      if (!SetExpressionSourceTokens(&own, record.source.tokens, record.source.count)) {
        return fail(kStatusOutOfMemory);
      }
      record.source = own;
    }
    request->kind = record.kind;
    request->count = record.source.count;
    request->tokens = record.source.tokens;
    // Ownership has passed to the request, so the local record must no longer refer to the tokens.
    record.source = ExpressionSource{};
    request->motion = record.motion;
    request->motion.modeFlags = record.modeFlags;
    request->flags = record.flags;
    return status;
  }
  if (!IsExternal(dst)) {
    release();
    return kStatusNotInVersion;
  }
  // A negative size means no limit was given, so the exact size needed is used as the room.
  const int32_t room =
      dst.size < 0 ? CalculationRecordSize(record.source.count) : dst.size - dstUsed;
  status = WorstStatus(status, WriteCalculationRecord(record, dst.position + dstUsed, room));
  dstUsed += CalculationRecordSize(record.source.count);
  release();
  // Positions move only after success, past both the display and the class record, letting the
  // next transfer continue from there. An unknown size stays negative.
  if (context->advance && !IsFailure(status)) {
    for (auto [e, n] : {std::pair{&src, srcUsed}, std::pair{&dst, dstUsed}}) {
      if (!IsExternal(*e) || e->position == nullptr) continue;
      e->position += n;
      if (e->size >= 0) e->size = std::max(0, e->size - n);
    }
  }
  return status;
}

// --- installation -----------------------------------------------------------

namespace {

// Passing null for the parents works for functions because EvaluateFunction and BuildValueTemplate
// never read that argument.
void EvaluateFreeCalculation(Sketch& sketch, GObj* obj) {
  if (AsCalculation(obj)->source.kind == kExprCalculation) {
    Measurement::Compute(sketch, obj, nullptr);
  } else {
    Calculation::EvaluateFunction(sketch, obj, nullptr);
  }
}

}  // namespace

void InstallCalculationClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::Calculation);
  cls->instanceSize = InstanceSizeOf<Calculation>();
  cls->HitTest = &HitTestScreenRect;
  cls->HitTestRect = &HitTestRectOverlap;
  cls->Init = &Calculation::Init;
  cls->Destroy = &Calculation::Destroy;
  cls->TransferState = &TransferPositionState;
  cls->CreateShadowCopy = &Calculation::CreateShadowCopy;
  cls->CopyComputedState = &ValueObject::CopyComputedState;
  cls->ApplyPointMap = &ApplyPointMapToRect;
  cls->TransferClassData = &Calculation::TransferClassData;
  cls->NeedsLabelUpdate = &ClassSlotFalse;
  cls->DefaultOpacity = &DefaultOpacityOne;
  cls->BuildLabelNode = &Calculation::BuildLabelNode;
  cls->GetAnchorPoint = &GetRectAnchorPoint;
  cls->HitDragHandle = &Calculation::HitDragHandle;
  // Functions share the class with calculations but need another evaluator, so it is set per
  // constraint row: only rows of this class with the parameter measure kind receive
  // EvaluateFunction.
  for (int32_t row = 0; row < kConstraintCount; ++row) {
    ConstraintDesc* desc = MutableConstraint(row);
    if (desc->classIndex == ToIndex(ObjectClass::Calculation) &&
        desc->measureKind == kMeasureParameter) {
      desc->Evaluate = &Calculation::EvaluateFunction;
    }
  }
  InstallCoreEvaluators();
  modules.Hooks<FreeCalculationEvaluator>().Install({&EvaluateFreeCalculation});
}

}  // namespace vel
