#pragma once
// The texts measured in a coordinate system (text objects of rows Coordinates
// coordinates, 58 line equation, 59 circle equation and 88 polar
// coordinates): a choice node whose alternatives are the forms of one
// group, built once from StringList::ValueTemplate and then refilled in place.
#include <array>
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

enum AnalyticFormId : int32_t {
  kFormCoordinates = 0,     // (x, y)
  kFormPolar = 1,           // (r, angle)
  kFormSlopeIntercept = 2,  // y = m x + b
  kFormVertical = 3,        // x = c
  kFormHorizontal = 4,      // y = b
  kFormCircle = 5,          // centre off both axes
  kFormCircleOnY = 6,       // centre on the vertical axis
  kFormCircleOnX = 7,       // centre on the horizontal axis
  kFormCircleAtOrigin = 8,  // centre at the origin
  kFormUnequalUnits = 9,    // an ellipse on screen
};
inline constexpr int32_t kAnalyticFormCount = 10;
inline constexpr int32_t kAnalyticNumberCount = 4;

// Number kinds of the number writer; a form does not show kAnalyticHidden.
enum AnalyticNumberKind : int32_t {
  kAnalyticHidden = -1,
  kAnalyticPlain = 0,
  kAnalyticSignedTerm = 1,
  kAnalyticCoefficient = 2,
  kAnalyticAngle = 4,
};

// Entries of a text's node block: the choice node at 0; the number of
// letter L (a to l) from entry kAnalyticNumberStride * (L - 'a') + 1, with
// room after its plain run for the nodes the number writer adds.
inline constexpr int32_t kAnalyticChoiceEntry = 0;
inline constexpr int32_t kAnalyticNumberStride = 6;
inline constexpr int32_t kAnalyticLetterCount = 12;
inline constexpr int32_t kAnalyticEntryCount = kAnalyticNumberStride * kAnalyticLetterCount + 1;
constexpr uint8_t AnalyticEntry(char letter) {
  return static_cast<uint8_t>(kAnalyticNumberStride * (letter - 'a') + 1);
}

struct AnalyticForm {
  uint16_t templateIndex;  // StringList::ValueTemplate
  uint16_t zero;
  int32_t kinds[kAnalyticNumberCount];
  int32_t piece;                          // 1-based place in its group
  uint8_t entries[kAnalyticNumberCount];  // node-block entry of each number; 0 none
};
static_assert(sizeof(AnalyticForm) == 28);

inline constexpr uint16_t kAnalyticTemplateBase = 18;

// The templates of the forms (StringList::ValueTemplate, entries 18 to 27).
inline constexpr std::array<const char16_t*, kAnalyticFormCount> kAnalyticTemplates = {
    u"<H<?1<H<%A><T': '>>><T'('><%a><T', '><%b><T')'>>",
    u"<H<?1<H<%A><T': '>>><T'('><%a><T', '><%b><%U><T')'>>",
    u"<H<?1<H<%A><T': '>>><%Y><T' = '><%a><%X><%b>>",
    u"<H<?1<H<%A><T': '>>><%X><T' = '><%c>>",
    u"<H<?1<H<%A><T': '>>><%Y><T' = '><%d>>",
    u"<H<?1<H<%A><T': '>>><+<H<T'('><%X><%a><T')'>><T'2'>><T' + '><+<H<T'('><%Y><%b><T')'>><T'2'>>"
    u"<T' = '><+<%c><T'2'>>>",
    u"<H<?1<H<%A><T': '>>><+<%X><T'2'>><T' + '><+<H<T'('><%Y><%d><T')'>><T'2'>><T' = "
    u"'><+<%e><T'2'>>>",
    u"<H<?1<H<%A><T': '>>><+<H<T'('><%X><%f><T')'>><T'2'>><T' + '><+<%Y><T'2'>><T' = "
    u"'><+<%g><T'2'>>>",
    u"<H<?1<H<%A><T': '>>><+<%X><T'2'>><T' + '><+<%Y><T'2'>><T' = '><+<%h><T'2'>>>",
    u"<H<?1<H<%A><T': '>>></<+<H<T'('><%X><%i><T')'>><T'2'>><+<%k><T'2'>>><T' + '></<+<H<T'('><%Y>"
    u"<%j><T')'>><T'2'>><+<%l><T'2'>>><T' = 1'>>",
};

// clang-format off
inline constexpr std::array<AnalyticForm, kAnalyticFormCount> kAnalyticForms = {{
    {18, 0, {kAnalyticPlain, kAnalyticPlain, kAnalyticHidden, kAnalyticHidden}, 1,
     {AnalyticEntry('a'), AnalyticEntry('b'), 0, 0}},
    {19, 0, {kAnalyticPlain, kAnalyticAngle, kAnalyticHidden, kAnalyticHidden}, 1,
     {AnalyticEntry('a'), AnalyticEntry('b'), 0, 0}},
    {20, 0, {kAnalyticCoefficient, kAnalyticSignedTerm, kAnalyticHidden, kAnalyticHidden}, 1,
     {AnalyticEntry('a'), AnalyticEntry('b'), 0, 0}},
    {21, 0, {kAnalyticPlain, kAnalyticHidden, kAnalyticHidden, kAnalyticHidden}, 2,
     {AnalyticEntry('c'), 0, 0, 0}},
    {22, 0, {kAnalyticHidden, kAnalyticPlain, kAnalyticHidden, kAnalyticHidden}, 3,
     {0, AnalyticEntry('d'), 0, 0}},
    {23, 0, {kAnalyticSignedTerm, kAnalyticSignedTerm, kAnalyticPlain, kAnalyticHidden}, 1,
     {AnalyticEntry('a'), AnalyticEntry('b'), AnalyticEntry('c'), 0}},
    {24, 0, {kAnalyticHidden, kAnalyticSignedTerm, kAnalyticPlain, kAnalyticHidden}, 2,
     {0, AnalyticEntry('d'), AnalyticEntry('e'), 0}},
    {25, 0, {kAnalyticSignedTerm, kAnalyticHidden, kAnalyticPlain, kAnalyticHidden}, 3,
     {AnalyticEntry('f'), 0, AnalyticEntry('g'), 0}},
    {26, 0, {kAnalyticHidden, kAnalyticHidden, kAnalyticPlain, kAnalyticHidden}, 4,
     {0, 0, AnalyticEntry('h'), 0}},
    {27, 0, {kAnalyticSignedTerm, kAnalyticSignedTerm, kAnalyticPlain, kAnalyticPlain}, 5,
     {AnalyticEntry('i'), AnalyticEntry('j'), AnalyticEntry('k'), AnalyticEntry('l')}},
}};
// clang-format on

// The first form of the form's group and the number of forms in it.
int32_t AnalyticGroupStart(int32_t form);
int32_t AnalyticGroupSize(int32_t form);

// The evaluator of rows Coordinates, LinearEquation, CircleEquation and
// PolarCoordinates.
void EvaluateAnalyticText(Sketch& sketch, GObj* obj, GObj** parents);
// The form the built text shows; -1 before it is built.
int32_t AnalyticTextForm(const GObj* obj);

void InstallAnalyticTexts();

}  // namespace vel
