// The fixed command records and their state programs.
//
// A state program is a list of clauses: a length byte (counted from itself
// to the next clause), tests, then a result {0, text, kind (bit 7 adds 256
// to the text), enable, action, argument high, argument low} or the style
// slot opcode {9, x}. Tests: {1, n, (genus, compare) * n} counts of selected
// objects; {2, a, b, k} N(a) = N(b) + k; {3, f} / {4, f} summary flag true /
// false; {5, v} crossing count; {6, p} / {8, p} predicate true / false;
// {7, a, n, b1..bn} N(a) = sum; {10, compare, n, g1..gn} sum compared.
// A compare byte below 128 means equal, 128..191 at least (c - 128), 192 and
// above at most (c - 192). The last clause of each program has no tests.
#include "commands/command_table.h"

namespace vel {

// clang-format off
const std::array<CommandRecord, kCommandRecordCount> kCommandRecords{{
    // parameter, class, handler, flags, reserved, fallback text, actions, name
    {0, 1, 1, 0x00, 0, 22, {3, kNoAction, kNoAction}, "Point On Object"},  // 0
    {99, 1, 1, 0x00, 0, 4, {0, kNoAction, kNoAction}, "Midpoint"},  // 1
    {137, 1, 1, 0x00, 0, 19, {0, 2, 68}, "Intersection"},  // 2
    {267, 1, 1, 0x00, 0, 11, {1, kNoAction, kNoAction}, "Segment"},  // 3
    {301, 1, 1, 0x00, 0, 2, {0, kNoAction, kNoAction}, "Parallel Line"},  // 4
    {361, 1, 1, 0x00, 0, 0, {0, kNoAction, kNoAction}, "Perpendicular Line"},  // 5
    {421, 1, 1, 0x00, 0, 10, {0, kNoAction, kNoAction}, "Angle Bisector"},  // 6
    {467, 1, 1, 0x00, 0, 6, {0, kNoAction, kNoAction}, "Circle By Center And Point"},  // 7
    {485, 1, 1, 0x00, 0, 7, {0, kNoAction, kNoAction}, "Circle By Center And Radius"},  // 8
    {575, 1, 1, 0x00, 0, 13, {0, 52, kNoAction}, "Interior"},  // 9
    {675, 1, 1, 0x00, 0, 29, {4, kNoAction, kNoAction}, "Translate"},  // 10
    {693, 1, 1, 0x00, 0, 30, {4, kNoAction, kNoAction}, "Rotate"},  // 11
    {711, 1, 1, 0x00, 0, 31, {4, kNoAction, kNoAction}, "Dilate"},  // 12
    {729, 1, 1, 0x00, 0, 32, {4, kNoAction, kNoAction}, "Reflect"},  // 13
    {747, 1, 1, 0x03, 0, 33, {5, kNoAction, kNoAction}, "Mark (generic)"},  // 14
    {5894, 0, 0, 0x01, 0, 46, {6, kNoAction, kNoAction}, "Quit"},  // 15
    {6023, 0, 0, 0x00, 0, 47, {7, kNoAction, kNoAction}, "Open"},  // 16
    {6152, 0, 0, 0x00, 0, 48, {8, kNoAction, kNoAction}, "Lessonry link"},  // 17
    {6280, 0, 0, 0x00, 0, 49, {8, kNoAction, kNoAction}, "Barterly"},  // 18
    {0, 4, 14, 0x05, 0, 51, {9, kNoAction, kNoAction}, "Save"},  // 19
    {0, 3, 15, 0x01, 0, 52, {9, kNoAction, kNoAction}, "Save As"},  // 20
    {913, 1, 1, 0x00, 0, 54, {10, kNoAction, kNoAction}, "Locus"},  // 21
    {1019, 1, 1, 0x02, 0, 64, {11, kNoAction, kNoAction}, "Hide Objects"},  // 22
    {0, 12, 9, 0x04, 0, 66, {12, kNoAction, kNoAction}, "Show All Hidden"},  // 23
    {8589, 0, 0, 0x00, 0, 67, {13, kNoAction, kNoAction}, "New Sketch"},  // 24
    {0, 6, 2, 0x25, 0, 68, {14, kNoAction, kNoAction}, "Undo"},  // 25
    {1, 6, 2, 0x25, 0, 70, {14, kNoAction, kNoAction}, "Redo"},  // 26
    {0, 7, 3, 0x02, 0, 72, {15, 16, 17}, "Split/Merge"},  // 27
    {1039, 7, 1, 0x08, 0, 79, {18, 34, kNoAction}, "Animate"},  // 28
    {1083, 1, 1, 0x13, 0, 81, {19, kNoAction, kNoAction}, "Trace"},  // 29
    {1167, 8, 1, 0x19, 0, 83, {20, kNoAction, kNoAction}, "Increase Speed"},  // 30
    {1203, 8, 1, 0x19, 0, 84, {20, kNoAction, kNoAction}, "Decrease Speed"},  // 31
    {1239, 1, 1, 0x02, 0, 85, {21, kNoAction, kNoAction}, "Delete"},  // 32
    {11158, 0, 0, 0x25, 0, 87, {22, kNoAction, kNoAction}, "About"},  // 33
    {1259, 1, 1, 0x02, 0, 88, {0, kNoAction, kNoAction}, "Length"},  // 34
    {1297, 1, 1, 0x02, 0, 90, {0, kNoAction, kNoAction}, "Distance"},  // 35
    {1377, 1, 1, 0x02, 0, 92, {0, kNoAction, kNoAction}, "Perimeter"},  // 36
    {1419, 1, 1, 0x02, 0, 94, {0, kNoAction, kNoAction}, "Circumference"},  // 37
    {1461, 1, 1, 0x02, 0, 96, {0, kNoAction, kNoAction}, "Angle"},  // 38
    {1535, 1, 1, 0x02, 0, 98, {0, kNoAction, kNoAction}, "Area"},  // 39
    {1579, 1, 1, 0x02, 0, 100, {0, kNoAction, kNoAction}, "Arc Angle"},  // 40
    {1655, 1, 1, 0x02, 0, 102, {0, kNoAction, kNoAction}, "Arc Length"},  // 41
    {1729, 1, 1, 0x02, 0, 104, {0, kNoAction, kNoAction}, "Slope"},  // 42
    {1753, 1, 1, 0x02, 0, 105, {0, kNoAction, kNoAction}, "Radius"},  // 43
    {1797, 1, 1, 0x00, 0, 107, {0, kNoAction, kNoAction}, "Ratio"},  // 44
    {1835, 1, 1, 0x08, 0, 108, {40, kNoAction, kNoAction}, "Calculate"},  // 45
    {1843, 7, 1, 0x02, 0, 109, {0, 66, kNoAction}, "Coordinates"},  // 46
    {1957, 1, 1, 0x02, 0, 114, {41, kNoAction, kNoAction}, "Equation"},  // 47
    {0, 10, 6, 0x25, 0, 116, {23, kNoAction, kNoAction}, "Select All"},  // 48
    {1999, 1, 1, 0x03, 0, 125, {24, kNoAction, kNoAction}, "Select Parents"},  // 49
    {2017, 1, 1, 0x03, 0, 126, {24, kNoAction, kNoAction}, "Select Children"},  // 50
    {2035, 7, 1, 0x00, 0, 127, {25, kNoAction, kNoAction}, "Hide/Show button"},  // 51
    {2071, 1, 1, 0x00, 0, 129, {25, kNoAction, kNoAction}, "Animation button"},  // 52
    {2089, 1, 1, 0x00, 0, 130, {25, kNoAction, kNoAction}, "Movement button"},  // 53
    {24985, 2, 13, 0x00, 0, 195, {25, kNoAction, kNoAction}, "Link button"},  // 54
    {2134, 1, 1, 0x00, 0, 196, {25, kNoAction, kNoAction}, "Scroll button"},  // 55
    {2158, 1, 1, 0x00, 0, 131, {25, kNoAction, kNoAction}, "Sound button"},  // 56
    {2238, 1, 1, 0x00, 0, 132, {26, kNoAction, kNoAction}, "Define Coordinate System"},  // 57
    {2366, 1, 1, 0x03, 0, 133, {5, kNoAction, kNoAction}, "Mark Coordinate System"},  // 58
    {0, 12, 8, 0x04, 0, 134, {27, kNoAction, kNoAction}, "Show/Hide Grid"},  // 59
    {0, 11, 11, 0x15, 0, 138, {28, kNoAction, kNoAction}, "Snap Points"},  // 60
    {2395, 1, 1, 0x08, 0, 139, {0, 29, kNoAction}, "Plot Points"},  // 61
    {2437, 1, 1, 0x02, 0, 254, {64, kNoAction, kNoAction}, "Plot Table Data"},  // 62
    {2459, 1, 1, 0x08, 0, 261, {0, 30, kNoAction}, "Plot Points On Path"},  // 63
    {2531, 1, 1, 0x08, 0, 143, {40, 50, kNoAction}, "Plot New Function"},  // 64
    {0, 11, 7, 0x04, 0, 144, {31, kNoAction, kNoAction}, "Polar Grid"},  // 65
    {0, 11, 7, 0x04, 0, 145, {31, kNoAction, kNoAction}, "Square Grid"},  // 66
    {0, 11, 7, 0x04, 0, 146, {31, kNoAction, kNoAction}, "Rectangular Grid"},  // 67
    {0, 11, 7, 0x04, 0, 147, {31, kNoAction, kNoAction}, "Trig Axes"},  // 68
    {2581, 1, 1, 0x00, 0, 153, {1, kNoAction, kNoAction}, "Line"},  // 69
    {2615, 1, 1, 0x00, 0, 155, {1, kNoAction, kNoAction}, "Ray"},  // 70
    {0, 13, 10, 0x15, 0, 157, {32, kNoAction, kNoAction}, "Erase Traces"},  // 71
    {2649, 7, 1, 0x19, 0, 158, {33, 45, kNoAction}, "Stop Animation"},  // 72
    {2697, 1, 1, 0x12, 0, 164, {35, kNoAction, kNoAction}, "Show/Hide Labels"},  // 73
    {2757, 1, 1, 0x02, 0, 37, {5, kNoAction, kNoAction}, "Mark Center"},  // 74
    {2777, 1, 1, 0x02, 0, 34, {5, kNoAction, kNoAction}, "Mark Mirror"},  // 75
    {2797, 1, 1, 0x02, 0, 38, {5, kNoAction, kNoAction}, "Mark Angle"},  // 76
    {2865, 1, 1, 0x02, 0, 41, {5, kNoAction, kNoAction}, "Mark Ratio"},  // 77
    {2915, 1, 1, 0x02, 0, 43, {5, kNoAction, kNoAction}, "Mark Distance"},  // 78
    {2937, 1, 1, 0x02, 0, 40, {5, kNoAction, kNoAction}, "Mark Vector"},  // 79
    {0, 3, 17, 0x04, 0, 162, {36, kNoAction, kNoAction}, "Preferences"},  // 80
    {2957, 1, 1, 0x02, 0, 176, {37, kNoAction, kNoAction}, "Properties"},  // 81
    {0, 9, 5, 0x35, 0, 177, {38, kNoAction, kNoAction}, "Show/Hide Toolbox"},  // 82
    {2977, 1, 1, 0x02, 0, 168, {0, kNoAction, kNoAction}, "Abscissa"},  // 83
    {3059, 1, 1, 0x02, 0, 170, {0, kNoAction, kNoAction}, "Ordinate"},  // 84
    {3141, 1, 1, 0x02, 0, 179, {0, kNoAction, kNoAction}, "Length/Distance"},  // 85
    {3249, 1, 1, 0x02, 0, 92, {0, kNoAction, kNoAction}, "Perimeter (short form)"},  // 86
    {3290, 7, 1, 0x03, 0, 180, {39, kNoAction, kNoAction}, "Dotted"},  // 87
    {3298, 7, 1, 0x03, 0, 181, {39, kNoAction, kNoAction}, "Dashed"},  // 88
    {3306, 7, 1, 0x03, 0, 182, {39, kNoAction, kNoAction}, "Solid"},  // 89
    {3314, 7, 1, 0x03, 0, 183, {39, kNoAction, kNoAction}, "Hairline"},  // 90
    {3322, 7, 1, 0x03, 0, 184, {39, kNoAction, kNoAction}, "Thin"},  // 91
    {3330, 7, 1, 0x03, 0, 185, {39, kNoAction, kNoAction}, "Medium width"},  // 92
    {3338, 7, 1, 0x03, 0, 186, {39, kNoAction, kNoAction}, "Thick"},  // 93
    {3346, 7, 1, 0x03, 0, 187, {39, kNoAction, kNoAction}, "Smallest point"},  // 94
    {3354, 7, 1, 0x03, 0, 188, {39, kNoAction, kNoAction}, "Smaller point"},  // 95
    {3362, 7, 1, 0x03, 0, 189, {39, kNoAction, kNoAction}, "Medium point"},  // 96
    {3370, 7, 1, 0x03, 0, 190, {39, kNoAction, kNoAction}, "Largest point"},  // 97
    {3378, 14, 1, 0x22, 0, 191, {43, kNoAction, kNoAction}, "Text Style"},  // 98
    {0, 15, 12, 0x35, 0, 237, {44, kNoAction, kNoAction}, "Show/Hide Text Palette"},  // 99
    {3418, 1, 1, 0x00, 0, 96, {0, kNoAction, kNoAction}, "Angle (short form)"},  // 100
    {0, 4, 16, 0x05, 0, 201, {46, kNoAction, kNoAction}, "Close"},  // 101
    {3476, 1, 1, 0x00, 0, 202, {25, kNoAction, kNoAction}, "Presentation button"},  // 102
    {3500, 1, 1, 0x00, 0, 205, {47, kNoAction, kNoAction}, "Parametric Color"},  // 103
    {3540, 7, 1, 0x22, 0, 206, {48, kNoAction, kNoAction}, "Other Color"},  // 104
    {3580, 8, 1, 0x05, 0, 203, {49, kNoAction, kNoAction}, "Show/Hide Motion Controller"},  // 105
    {3600, 1, 1, 0x08, 0, 209, {40, kNoAction, kNoAction}, "New Function"},  // 106
    {27306, 2, 13, 0x04, 0, 213, {42, kNoAction, kNoAction}, "Document Options"},  // 107
    {27451, 2, 13, 0x00, 0, 214, {59, kNoAction, kNoAction}, "Page Setup"},  // 108
    {27578, 2, 13, 0x00, 0, 215, {58, kNoAction, kNoAction}, "Print Preview"},  // 109
    {27705, 2, 13, 0x04, 0, 216, {57, kNoAction, kNoAction}, "Print"},  // 110
    {3608, 14, 1, 0x20, 0, 217, {53, kNoAction, kNoAction}, "Cut"},  // 111
    {3640, 14, 1, 0x20, 0, 218, {54, kNoAction, kNoAction}, "Copy"},  // 112
    {0, 5, 18, 0x24, 0, 219, {55, kNoAction, kNoAction}, "Paste"},  // 113
    {3672, 14, 1, 0x20, 0, 231, {21, kNoAction, kNoAction}, "Clear"},  // 114
    {3704, 1, 1, 0x00, 0, 220, {0, kNoAction, kNoAction}, "Arc On Circle"},  // 115
    {3746, 1, 1, 0x00, 0, 221, {0, kNoAction, kNoAction}, "Arc Through 3 Points"},  // 116
    {3770, 1, 1, 0x02, 0, 222, {51, kNoAction, kNoAction}, "Derivative"},  // 117
    {3808, 7, 1, 0x00, 0, 224, {0, 61, kNoAction}, "Iterate"},  // 118
    {3888, 1, 1, 0x02, 0, 236, {40, kNoAction, kNoAction}, "Edit Definition"},  // 119
    {3972, 1, 1, 0x02, 0, 247, {0, kNoAction, kNoAction}, "Coordinate Distance"},  // 120
    {3994, 1, 1, 0x02, 0, 248, {0, kNoAction, kNoAction}, "Slope (short form)"},  // 121
    {32060, 2, 13, 0x04, 0, 250, {60, kNoAction, kNoAction}, "New Parameter"},  // 122
    {4032, 7, 1, 0x02, 0, 256, {65, kNoAction, kNoAction}, "Label"},  // 123
    {4068, 1, 1, 0x00, 0, 251, {0, kNoAction, kNoAction}, "Tabulate"},  // 124
    {4094, 1, 1, 0x02, 0, 252, {62, kNoAction, kNoAction}, "Add Table Data"},  // 125
    {4116, 1, 1, 0x02, 0, 253, {63, kNoAction, kNoAction}, "Remove Table Data"},  // 126
    {4140, 7, 1, 0x02, 0, 258, {0, 67, kNoAction}, "Value Of Point"},  // 127
    {0, 1, 19, 0x02, 0, 263, {69, kNoAction, kNoAction}, "Bring To Front"},  // 128
    {1, 1, 19, 0x02, 0, 264, {69, kNoAction, kNoAction}, "Send To Back"},  // 129
    {4216, 1, 1, 0x02, 0, 265, {70, kNoAction, kNoAction}, "Increase Value"},  // 130
    {4238, 1, 1, 0x02, 0, 266, {70, kNoAction, kNoAction}, "Decrease Value"},  // 131
    {4260, 1, 1, 0x02, 0, 267, {71, kNoAction, kNoAction}, "Increase Resolution"},  // 132
    {4278, 1, 1, 0x02, 0, 268, {71, kNoAction, kNoAction}, "Decrease Resolution"},  // 133
    {4296, 1, 1, 0x02, 0, 228, {72, kNoAction, kNoAction}, "Increase Iterations"},  // 134
    {4319, 1, 1, 0x02, 0, 229, {72, kNoAction, kNoAction}, "Decrease Iterations"},  // 135
    {4342, 1, 1, 0x04, 0, 279, {73, kNoAction, kNoAction}, "Create Custom Transformation"},  // 136
    {0, 16, 21, 0x04, 0, 281, {74, kNoAction, kNoAction}, "Edit Custom Transformations"},  // 137
    {4400, 1, 1, 0x00, 0, 0, {0, kNoAction, kNoAction}, "Custom transformation section"},  // 138
    {4418, 1, 1, 0x02, 0, 240, {75, kNoAction, kNoAction}, "Crop Picture To Polygon"},  // 139
    {0, 1, 20, 0x02, 0, 269, {76, kNoAction, kNoAction}, "Marker: line"},  // 140
    {1, 1, 20, 0x02, 0, 270, {76, kNoAction, kNoAction}, "Marker: arrow"},  // 141
    {2, 1, 20, 0x02, 0, 271, {76, kNoAction, kNoAction}, "Marker: hollow"},  // 142
    {3, 1, 20, 0x02, 0, 272, {76, kNoAction, kNoAction}, "Marker: solid"},  // 143
    {4, 1, 20, 0x02, 0, 273, {76, kNoAction, kNoAction}, "Marker: right arrow"},  // 144
    {5, 1, 20, 0x02, 0, 274, {76, kNoAction, kNoAction}, "Marker: left arrow"},  // 145
    {4442, 1, 1, 0x02, 0, 275, {77, kNoAction, kNoAction}, "Define Drawing Function"},  // 146
    {35535, 2, 13, 0x04, 0, 277, {79, kNoAction, kNoAction}, "Plot Parametric Curve"},  // 147
    {0, 11, 7, 0x04, 0, 278, {78, kNoAction, kNoAction}, "Grid Points"},  // 148
}};

const std::array<uint8_t, kCommandStateCodeSize> kCommandStateCode{{
    // 0: Point On Object (offset 0)
    14, 1, 2, 1, 1, 15, 1, 0, 25, 0, 1, 3, 0, 0,  // N(1)=1, N(15)=1 → t25 a3(0)
    14, 1, 2, 1, 1, 16, 1, 0, 27, 0, 1, 3, 0, 0,  // N(1)=1, N(16)=1 → t27 a3(0)
    14, 1, 2, 1, 1, 5, 1, 0, 23, 1, 1, 3, 0, 0,  // N(1)=1, N(5)=1 → t23 k1 a3(0)
    16, 1, 1, 15, 130, 2, 1, 15, 0, 0, 26, 0, 1, 3, 0, 0,  // N(15)≥2, N(1)=N(15) → t26 a3(0)
    17, 1, 1, 16, 129, 7, 1, 2, 16, 22, 0, 28, 0, 1, 3, 0, 0,  // N(16)≥1, N(1)=N(16)+N(22) → t28 a3(0)
    16, 1, 1, 5, 130, 2, 1, 5, 0, 0, 24, 1, 1, 3, 0, 0,  // N(5)≥2, N(1)=N(5) → t24 k1 a3(0)
    8, 0, 22, 0, 0, 0, 0, 0,  // otherwise → t22 off
    // 1: Midpoint (offset 99)
    14, 1, 2, 1, 1, 14, 1, 0, 4, 0, 1, 0, 0, 10,  // N(1)=1, N(14)=1 → t4 a0(10)
    16, 1, 1, 14, 129, 2, 1, 14, 0, 0, 5, 0, 1, 0, 0, 10,  // N(14)≥1, N(1)=N(14) → t5 a0(10)
    8, 0, 4, 0, 0, 0, 0, 0,  // otherwise → t4 off
    // 2: Intersection (offset 137)
    16, 1, 2, 1, 2, 7, 2, 6, 4, 0, 19, 0, 1, 0, 0, 39,  // N(1)=2, N(7)=2, P4 → t19 a0(39)
    22, 1, 2, 1, 2, 8, 129, 7, 1, 3, 7, 22, 24, 5, 1, 0, 19, 0, 1, 2, 0, 0,  // N(1)=2, N(8)≥1, N(1)=N(7)+N(22)+N(24), X=1 → t19 a2(0)
    22, 1, 2, 1, 2, 8, 129, 7, 1, 3, 7, 22, 24, 5, 2, 0, 20, 0, 1, 2, 0, 0,  // N(1)=2, N(8)≥1, N(1)=N(7)+N(22)+N(24), X=2 → t20 a2(0)
    18, 1, 3, 1, 2, 13, 1, 15, 1, 6, 19, 0, 21, 0, 1, 0, 0, 148,  // N(1)=2, N(13)=1, N(15)=1, P19 → t21 a0(148)
    16, 1, 3, 1, 2, 13, 1, 15, 1, 0, 21, 0, 0, 0, 0, 0,  // N(1)=2, N(13)=1, N(15)=1 → t21 off
    14, 1, 1, 5, 2, 6, 20, 0, 19, 0, 1, 68, 0, 0,  // N(5)=2, P20 → t19 a68(0)
    14, 1, 1, 5, 2, 6, 21, 0, 20, 0, 1, 68, 0, 0,  // N(5)=2, P21 → t20 a68(0)
    8, 0, 19, 0, 0, 0, 0, 0,  // otherwise → t19 off
    // 3: Segment (offset 267)
    10, 3, 7, 0, 11, 0, 1, 1, 0, 2,  // F7 → t11 a1(2)
    16, 1, 1, 4, 131, 2, 1, 4, 0, 0, 12, 0, 1, 1, 0, 2,  // N(4)≥3, N(1)=N(4) → t12 a1(2)
    8, 0, 11, 0, 0, 0, 0, 0,  // otherwise → t11 off
    // 4: Parallel Line (offset 301)
    16, 1, 3, 1, 2, 4, 1, 7, 1, 0, 2, 0, 1, 0, 0, 25,  // N(1)=2, N(4)=1, N(7)=1 → t2 a0(25)
    18, 1, 2, 4, 1, 7, 129, 2, 1, 7, 1, 0, 3, 0, 1, 0, 0, 25,  // N(4)=1, N(7)≥1, N(1)=N(7)+1 → t3 a0(25)
    18, 1, 2, 4, 129, 7, 1, 2, 1, 4, 1, 0, 3, 0, 1, 0, 0, 30,  // N(4)≥1, N(7)=1, N(1)=N(4)+1 → t3 a0(30)
    8, 0, 2, 0, 0, 0, 0, 0,  // otherwise → t2 off
    // 5: Perpendicular Line (offset 361)
    16, 1, 3, 1, 2, 4, 1, 7, 1, 0, 0, 0, 1, 0, 0, 0,  // N(1)=2, N(4)=1, N(7)=1 → t0 a0(0)
    18, 1, 2, 4, 1, 7, 129, 2, 1, 7, 1, 0, 1, 0, 1, 0, 0, 0,  // N(4)=1, N(7)≥1, N(1)=N(7)+1 → t1 a0(0)
    18, 1, 2, 4, 129, 7, 1, 2, 1, 4, 1, 0, 1, 0, 1, 0, 0, 5,  // N(4)≥1, N(7)=1, N(1)=N(4)+1 → t1 a0(5)
    8, 0, 0, 0, 0, 0, 0, 0,  // otherwise → t0 off
    // 6: Angle Bisector (offset 421)
    16, 1, 2, 1, 3, 4, 3, 8, 3, 0, 10, 0, 1, 0, 0, 35,  // N(1)=3, N(4)=3, !P3 → t10 a0(35)
    22, 1, 2, 1, 195, 7, 2, 7, 1, 3, 13, 14, 4, 6, 22, 0, 10, 0, 1, 0, 0, 171,  // N(1)≤3, N(7)=2, N(1)=N(13)+N(14)+N(4), P22 → t10 a0(171)
    8, 0, 10, 0, 0, 0, 0, 0,  // otherwise → t10 off
    // 7: Circle By Center And Point (offset 467)
    10, 3, 7, 0, 6, 0, 1, 0, 0, 13,  // F7 → t6 a0(13)
    8, 0, 6, 0, 0, 0, 0, 0,  // otherwise → t6 off
    // 8: Circle By Center And Radius (offset 485)
    22, 1, 2, 1, 2, 4, 1, 7, 1, 3, 4, 14, 43, 3, 10, 0, 7, 0, 1, 0, 0, 15,  // N(1)=2, N(4)=1, N(1)=N(4)+N(14)+N(43), F10 → t7 a0(15)
    22, 1, 2, 1, 130, 4, 1, 7, 1, 3, 4, 14, 43, 3, 10, 0, 9, 0, 1, 0, 0, 15,  // N(1)≥2, N(4)=1, N(1)=N(4)+N(14)+N(43), F10 → t9 a0(15)
    18, 1, 2, 4, 129, 14, 1, 2, 1, 4, 1, 0, 8, 0, 1, 0, 0, 20,  // N(4)≥1, N(14)=1, N(1)=N(4)+1 → t8 a0(20)
    20, 1, 2, 4, 129, 43, 1, 2, 1, 4, 1, 3, 10, 0, 8, 0, 1, 0, 0, 20,  // N(4)≥1, N(43)=1, N(1)=N(4)+1, F10 → t8 a0(20)
    8, 0, 7, 0, 0, 0, 0, 0,  // otherwise → t7 off
    // 9: Interior (offset 575)
    16, 2, 1, 4, 0, 1, 1, 4, 135, 0, 14, 0, 1, 0, 0, 37,  // N(1)=N(4), N(4)≥7 → t14 a0(37)
    16, 2, 1, 4, 0, 1, 1, 4, 131, 0, 161, 9, 1, 0, 0, 37,  // N(1)=N(4), N(4)≥3 → t161 k9 a0(37)
    14, 1, 2, 22, 1, 1, 1, 0, 15, 0, 1, 0, 0, 41,  // N(22)=1, N(1)=1 → t15 a0(41)
    16, 2, 1, 22, 0, 1, 1, 22, 130, 0, 16, 0, 1, 0, 0, 41,  // N(1)=N(22), N(22)≥2 → t16 a0(41)
    14, 1, 2, 24, 1, 1, 1, 0, 17, 13, 1, 52, 0, 0,  // N(24)=1, N(1)=1 → t17 k13 a52(0)
    16, 2, 1, 24, 0, 1, 1, 24, 130, 0, 18, 13, 1, 52, 0, 0,  // N(1)=N(24), N(24)≥2 → t18 k13 a52(0)
    8, 0, 13, 0, 0, 0, 0, 0,  // otherwise → t13 off
    // 10: Translate (offset 675)
    10, 3, 16, 0, 29, 0, 1, 4, 0, 0,  // F16 → t29 a4(0)
    8, 0, 29, 0, 0, 0, 0, 0,  // otherwise → t29 off
    // 11: Rotate (offset 693)
    10, 3, 16, 0, 30, 0, 1, 4, 0, 1,  // F16 → t30 a4(1)
    8, 0, 30, 0, 0, 0, 0, 0,  // otherwise → t30 off
    // 12: Dilate (offset 711)
    10, 3, 16, 0, 31, 0, 1, 4, 0, 2,  // F16 → t31 a4(2)
    8, 0, 31, 0, 0, 0, 0, 0,  // otherwise → t31 off
    // 13: Reflect (offset 729)
    10, 3, 16, 0, 32, 0, 1, 4, 0, 3,  // F16 → t32 a4(3)
    8, 0, 32, 0, 0, 0, 0, 0,  // otherwise → t32 off
    // 14: Mark (generic) (offset 747)
    14, 1, 2, 1, 2, 4, 2, 0, 40, 0, 1, 5, 0, 3,  // N(1)=2, N(4)=2 → t40 a5(3)
    14, 1, 2, 1, 2, 14, 2, 0, 35, 0, 1, 5, 0, 16,  // N(1)=2, N(14)=2 → t35 a5(16)
    16, 1, 2, 4, 3, 1, 3, 6, 1, 0, 36, 0, 1, 5, 0, 19,  // N(4)=3, N(1)=3, P1 → t36 a5(19)
    14, 1, 2, 4, 3, 1, 3, 0, 38, 0, 1, 5, 0, 6,  // N(4)=3, N(1)=3 → t38 a5(6)
    12, 1, 1, 74, 129, 0, 45, 0, 1, 5, 0, 13,  // N(74)≥1 → t45 a5(13)
    22, 1, 2, 1, 195, 7, 2, 7, 1, 3, 13, 14, 4, 6, 22, 0, 39, 0, 1, 5, 0, 10,  // N(1)≤3, N(7)=2, N(1)=N(13)+N(14)+N(4), P22 → t39 a5(10)
    12, 1, 1, 4, 129, 0, 37, 0, 1, 5, 0, 0,  // N(4)≥1 → t37 a5(0)
    12, 1, 1, 7, 129, 0, 34, 0, 1, 5, 0, 1,  // N(7)≥1 → t34 a5(1)
    14, 1, 1, 46, 1, 3, 10, 0, 42, 0, 1, 5, 0, 14,  // N(46)=1, F10 → t42 a5(14)
    14, 1, 1, 43, 1, 3, 10, 0, 43, 0, 1, 5, 0, 23,  // N(43)=1, F10 → t43 a5(23)
    14, 1, 1, 44, 1, 3, 10, 0, 44, 0, 1, 5, 0, 12,  // N(44)=1, F10 → t44 a5(12)
    8, 0, 33, 0, 0, 0, 0, 0,  // otherwise → t33 off
    // 21: Locus (offset 913)
    16, 1, 2, 1, 2, 10, 129, 6, 0, 0, 54, 0, 1, 10, 0, 0,  // N(1)=2, N(10)≥1, P0 → t54 a10(0)
    18, 1, 3, 1, 3, 4, 129, 5, 129, 6, 0, 0, 54, 0, 1, 10, 0, 0,  // N(1)=3, N(4)≥1, N(5)≥1, P0 → t54 a10(0)
    16, 1, 2, 1, 1, 4, 1, 6, 17, 0, 54, 0, 1, 10, 0, 1,  // N(1)=1, N(4)=1, P17 → t54 a10(1)
    16, 1, 2, 64, 1, 1, 2, 6, 0, 0, 55, 0, 1, 10, 0, 2,  // N(64)=1, N(1)=2, P0 → t55 a10(2)
    16, 1, 2, 65, 1, 1, 2, 6, 0, 0, 55, 0, 1, 10, 0, 2,  // N(65)=1, N(1)=2, P0 → t55 a10(2)
    16, 1, 2, 66, 1, 1, 2, 6, 0, 0, 55, 0, 1, 10, 0, 2,  // N(66)=1, N(1)=2, P0 → t55 a10(2)
    8, 0, 54, 0, 0, 0, 0, 0,  // otherwise → t54 off
    // 22: Hide Objects (offset 1019)
    12, 1, 1, 1, 129, 0, 65, 1, 1, 11, 0, 0,  // N(1)≥1 → t65 k1 a11(0)
    8, 0, 64, 0, 0, 0, 0, 0,  // otherwise → t64 off
    // 28: Animate (offset 1039)
    10, 3, 9, 0, 160, 0, 1, 34, 128, 1,  // F9 → t160 a34(0x8001)
    14, 3, 8, 1, 1, 1, 0, 0, 159, 0, 1, 34, 128, 0,  // F8, N(1)=0 → t159 a34(0x8000)
    12, 3, 22, 4, 21, 0, 80, 2, 1, 18, 64, 0,  // F22, !F21 → t80 k2 a18(0x4000)
    8, 0, 79, 0, 0, 0, 0, 0,  // otherwise → t79 off
    // 29: Trace (offset 1083)
    10, 4, 26, 0, 81, 0, 0, 0, 0, 0,  // !F26 → t81 off
    12, 3, 27, 4, 3, 0, 81, 0, 1, 19, 0, 0,  // F27, !F3 → t81 a19(0)
    12, 3, 27, 4, 1, 0, 81, 11, 1, 19, 0, 0,  // F27, !F1 → t81 k11 a19(0)
    10, 3, 27, 0, 81, 10, 1, 19, 0, 0,  // F27 → t81 k10 a19(0)
    10, 4, 3, 0, 82, 1, 1, 19, 0, 0,  // !F3 → t82 k1 a19(0)
    10, 4, 1, 0, 82, 4, 1, 19, 0, 0,  // !F1 → t82 k4 a19(0)
    12, 1, 1, 2, 129, 0, 82, 3, 1, 19, 0, 0,  // N(2)≥1 → t82 k3 a19(0)
    8, 0, 81, 0, 0, 0, 0, 0,  // otherwise → t81 off
    // 30: Increase Speed (offset 1167)
    12, 4, 9, 3, 20, 0, 83, 0, 1, 20, 64, 3,  // !F9, F20 → t83 a20(0x4003)
    16, 4, 9, 3, 8, 1, 1, 1, 0, 0, 210, 0, 1, 20, 128, 2,  // !F9, F8, N(1)=0 → t210 a20(0x8002)
    8, 0, 83, 0, 0, 0, 0, 0,  // otherwise → t83 off
    // 31: Decrease Speed (offset 1203)
    12, 4, 9, 3, 20, 0, 84, 0, 1, 20, 64, 1,  // !F9, F20 → t84 a20(0x4001)
    16, 4, 9, 3, 8, 1, 1, 1, 0, 0, 211, 0, 1, 20, 128, 0,  // !F9, F8, N(1)=0 → t211 a20(0x8000)
    8, 0, 84, 0, 0, 0, 0, 0,  // otherwise → t84 off
    // 32: Delete (offset 1239)
    12, 1, 1, 1, 129, 0, 86, 1, 1, 21, 0, 0,  // N(1)≥1 → t86 k1 a21(0)
    8, 0, 85, 0, 0, 0, 0, 0,  // otherwise → t85 off
    // 34: Length (offset 1259)
    14, 1, 2, 1, 1, 14, 1, 0, 88, 0, 1, 0, 0, 44,  // N(1)=1, N(14)=1 → t88 a0(44)
    16, 1, 1, 14, 130, 2, 1, 14, 0, 0, 89, 0, 1, 0, 0, 44,  // N(14)≥2, N(1)=N(14) → t89 a0(44)
    8, 0, 88, 0, 0, 0, 0, 0,  // otherwise → t88 off
    // 35: Distance (offset 1297)
    14, 1, 2, 1, 2, 4, 2, 0, 90, 0, 1, 0, 0, 102,  // N(1)=2, N(4)=2 → t90 a0(102)
    16, 1, 3, 1, 2, 4, 1, 7, 1, 0, 90, 0, 1, 0, 0, 47,  // N(1)=2, N(4)=1, N(7)=1 → t90 a0(47)
    21, 1, 3, 1, 131, 4, 1, 7, 130, 7, 1, 2, 4, 7, 0, 91, 0, 1, 0, 0, 47,  // N(1)≥3, N(4)=1, N(7)≥2, N(1)=N(4)+N(7) → t91 a0(47)
    21, 1, 3, 1, 131, 4, 130, 7, 1, 7, 1, 2, 4, 7, 0, 91, 0, 1, 0, 0, 52,  // N(1)≥3, N(4)≥2, N(7)=1, N(1)=N(4)+N(7) → t91 a0(52)
    8, 0, 90, 0, 0, 0, 0, 0,  // otherwise → t90 off
    // 36: Perimeter (offset 1377)
    17, 1, 1, 1, 1, 7, 1, 2, 15, 25, 0, 92, 0, 1, 0, 0, 57,  // N(1)=1, N(1)=N(15)+N(25) → t92 a0(57)
    17, 1, 1, 1, 130, 7, 1, 2, 15, 25, 0, 93, 0, 1, 0, 0, 57,  // N(1)≥2, N(1)=N(15)+N(25) → t93 a0(57)
    8, 0, 92, 0, 0, 0, 0, 0,  // otherwise → t92 off
    // 37: Circumference (offset 1419)
    17, 1, 1, 1, 1, 7, 1, 2, 22, 16, 0, 94, 0, 1, 0, 0, 60,  // N(1)=1, N(1)=N(22)+N(16) → t94 a0(60)
    17, 1, 1, 1, 130, 7, 1, 2, 22, 16, 0, 95, 0, 1, 0, 0, 60,  // N(1)≥2, N(1)=N(22)+N(16) → t95 a0(60)
    8, 0, 94, 0, 0, 0, 0, 0,  // otherwise → t94 off
    // 38: Angle (offset 1461)
    14, 1, 2, 1, 3, 4, 3, 0, 96, 0, 1, 0, 0, 63,  // N(1)=3, N(4)=3 → t96 a0(63)
    22, 1, 2, 1, 195, 7, 2, 7, 1, 3, 13, 14, 4, 6, 22, 0, 96, 0, 1, 0, 0, 167,  // N(1)≤3, N(7)=2, N(1)=N(13)+N(14)+N(4), P22 → t96 a0(167)
    14, 1, 2, 74, 1, 1, 1, 0, 96, 0, 1, 0, 0, 175,  // N(74)=1, N(1)=1 → t96 a0(175)
    16, 1, 1, 74, 130, 2, 1, 74, 0, 0, 97, 0, 1, 0, 0, 175,  // N(74)≥2, N(1)=N(74) → t97 a0(175)
    8, 0, 96, 0, 0, 0, 0, 0,  // otherwise → t96 off
    // 39: Area (offset 1535)
    18, 1, 1, 1, 1, 7, 1, 3, 9, 25, 22, 0, 98, 0, 1, 0, 0, 65,  // N(1)=1, N(1)=N(9)+N(25)+N(22) → t98 a0(65)
    18, 1, 1, 1, 130, 7, 1, 3, 9, 25, 22, 0, 99, 0, 1, 0, 0, 65,  // N(1)≥2, N(1)=N(9)+N(25)+N(22) → t99 a0(65)
    8, 0, 98, 0, 0, 0, 0, 0,  // otherwise → t98 off
    // 40: Arc Angle (offset 1579)
    16, 1, 1, 23, 1, 2, 1, 23, 0, 0, 100, 0, 1, 0, 0, 68,  // N(23)=1, N(1)=N(23) → t100 a0(68)
    16, 1, 1, 23, 130, 2, 1, 23, 0, 0, 101, 0, 1, 0, 0, 68,  // N(23)≥2, N(1)=N(23) → t101 a0(68)
    18, 1, 3, 1, 3, 22, 1, 4, 2, 6, 2, 0, 100, 0, 1, 0, 0, 71,  // N(1)=3, N(22)=1, N(4)=2, P2 → t100 a0(71)
    18, 1, 3, 1, 4, 22, 1, 4, 3, 6, 2, 0, 100, 0, 1, 0, 0, 71,  // N(1)=4, N(22)=1, N(4)=3, P2 → t100 a0(71)
    8, 0, 100, 0, 0, 0, 0, 0,  // otherwise → t100 off
    // 41: Arc Length (offset 1655)
    14, 1, 2, 23, 1, 1, 1, 0, 102, 0, 1, 0, 0, 75,  // N(23)=1, N(1)=1 → t102 a0(75)
    16, 1, 1, 23, 130, 2, 1, 23, 0, 0, 103, 0, 1, 0, 0, 75,  // N(23)≥2, N(1)=N(23) → t103 a0(75)
    18, 1, 3, 1, 3, 22, 1, 4, 2, 6, 2, 0, 102, 0, 1, 0, 0, 78,  // N(1)=3, N(22)=1, N(4)=2, P2 → t102 a0(78)
    18, 1, 3, 1, 4, 22, 1, 4, 3, 6, 2, 0, 102, 0, 1, 0, 0, 78,  // N(1)=4, N(22)=1, N(4)=3, P2 → t102 a0(78)
    8, 0, 102, 0, 0, 0, 0, 0,  // otherwise → t102 off
    // 42: Slope (offset 1729)
    16, 1, 1, 7, 129, 2, 1, 7, 0, 0, 104, 0, 1, 0, 0, 82,  // N(7)≥1, N(1)=N(7) → t104 a0(82)
    8, 0, 104, 0, 0, 0, 0, 0,  // otherwise → t104 off
    // 43: Radius (offset 1753)
    18, 1, 1, 1, 1, 7, 1, 3, 22, 16, 23, 0, 105, 0, 1, 0, 0, 85,  // N(1)=1, N(1)=N(22)+N(16)+N(23) → t105 a0(85)
    18, 1, 1, 1, 130, 7, 1, 3, 22, 16, 23, 0, 106, 0, 1, 0, 0, 85,  // N(1)≥2, N(1)=N(22)+N(16)+N(23) → t106 a0(85)
    8, 0, 105, 0, 0, 0, 0, 0,  // otherwise → t105 off
    // 44: Ratio (offset 1797)
    14, 1, 2, 1, 2, 14, 2, 0, 107, 0, 1, 0, 0, 88,  // N(1)=2, N(14)=2 → t107 a0(88)
    16, 1, 2, 1, 3, 4, 3, 6, 1, 0, 107, 0, 1, 0, 0, 88,  // N(1)=3, N(4)=3, P1 → t107 a0(88)
    8, 0, 107, 0, 0, 0, 0, 0,  // otherwise → t107 off
    // 45: Calculate (offset 1835)
    8, 0, 108, 0, 1, 40, 128, 0,  // otherwise → t108 a40(0x8000)
    // 46: Coordinates (offset 1843)
    18, 3, 0, 1, 2, 4, 1, 1, 1, 3, 29, 0, 110, 0, 1, 66, 64, 0,  // F0, N(4)=1, N(1)=1, F29 → t110 a66(0x4000)
    20, 3, 0, 1, 1, 4, 130, 2, 1, 4, 0, 3, 29, 0, 111, 0, 1, 66, 64, 0,  // F0, N(4)≥2, N(1)=N(4), F29 → t111 a66(0x4000)
    18, 1, 1, 4, 129, 2, 1, 4, 0, 3, 29, 0, 109, 0, 1, 0, 0, 104,  // N(4)≥1, N(1)=N(4), F29 → t109 a0(104)
    16, 3, 0, 1, 2, 4, 1, 1, 1, 0, 112, 0, 1, 66, 64, 1,  // F0, N(4)=1, N(1)=1 → t112 a66(0x4001)
    18, 3, 0, 1, 1, 4, 130, 2, 1, 4, 0, 0, 113, 0, 1, 66, 64, 1,  // F0, N(4)≥2, N(1)=N(4) → t113 a66(0x4001)
    16, 1, 1, 4, 129, 2, 1, 4, 0, 0, 109, 0, 1, 0, 0, 114,  // N(4)≥1, N(1)=N(4) → t109 a0(114)
    8, 0, 109, 0, 0, 0, 0, 0,  // otherwise → t109 off
    // 47: Equation (offset 1957)
    17, 1, 1, 1, 1, 7, 1, 2, 12, 22, 0, 114, 0, 1, 41, 0, 0,  // N(1)=1, N(1)=N(12)+N(22) → t114 a41(0)
    17, 1, 1, 1, 130, 7, 1, 2, 12, 22, 0, 115, 0, 1, 41, 0, 0,  // N(1)≥2, N(1)=N(12)+N(22) → t115 a41(0)
    8, 0, 114, 0, 0, 0, 0, 0,  // otherwise → t114 off
    // 49: Select Parents (offset 1999)
    10, 3, 11, 0, 125, 0, 1, 24, 0, 0,  // F11 → t125 a24(0)
    8, 0, 125, 0, 0, 0, 0, 0,  // otherwise → t125 off
    // 50: Select Children (offset 2017)
    10, 3, 12, 0, 126, 0, 1, 24, 0, 1,  // F12 → t126 a24(1)
    8, 0, 126, 0, 0, 0, 0, 0,  // otherwise → t126 off
    // 51: Hide/Show button (offset 2035)
    14, 1, 1, 1, 129, 4, 0, 0, 127, 0, 1, 25, 0, 0,  // N(1)≥1, !F0 → t127 a25(0)
    14, 3, 0, 1, 1, 1, 129, 0, 128, 0, 1, 25, 0, 11,  // F0, N(1)≥1 → t128 a25(11)
    8, 0, 127, 0, 0, 0, 0, 0,  // otherwise → t127 off
    // 52: Animation button (offset 2071)
    10, 3, 22, 0, 129, 0, 1, 25, 0, 2,  // F22 → t129 a25(2)
    8, 0, 129, 0, 0, 0, 0, 0,  // otherwise → t129 off
    // 53: Movement button (offset 2089)
    18, 2, 1, 4, 0, 1, 1, 4, 130, 6, 6, 0, 130, 0, 1, 25, 0, 3,  // N(1)=N(4), N(4)≥2, P6 → t130 a25(3)
    19, 7, 1, 2, 18, 4, 1, 1, 1, 130, 6, 23, 0, 130, 0, 1, 25, 0, 3,  // N(1)=N(18)+N(4), N(1)≥2, P23 → t130 a25(3)
    8, 0, 130, 0, 0, 0, 0, 0,  // otherwise → t130 off
    // 55: Scroll button (offset 2134)
    16, 2, 1, 4, 0, 1, 1, 4, 1, 0, 196, 0, 1, 25, 0, 4,  // N(1)=N(4), N(4)=1 → t196 a25(4)
    8, 0, 196, 0, 0, 0, 0, 0,  // otherwise → t196 off
    // 56: Sound button (offset 2158)
    14, 1, 2, 1, 1, 54, 1, 0, 131, 0, 1, 25, 0, 8,  // N(1)=1, N(54)=1 → t131 a25(8)
    14, 1, 2, 1, 1, 55, 1, 0, 131, 0, 1, 25, 0, 8,  // N(1)=1, N(55)=1 → t131 a25(8)
    14, 1, 2, 1, 2, 54, 2, 0, 131, 0, 1, 25, 0, 9,  // N(1)=2, N(54)=2 → t131 a25(9)
    14, 1, 2, 1, 2, 55, 2, 0, 131, 0, 1, 25, 0, 9,  // N(1)=2, N(55)=2 → t131 a25(9)
    16, 1, 3, 1, 2, 55, 1, 54, 1, 0, 131, 0, 1, 25, 0, 9,  // N(1)=2, N(55)=1, N(54)=1 → t131 a25(9)
    8, 0, 131, 0, 0, 0, 0, 0,  // otherwise → t131 off
    // 57: Define Coordinate System (offset 2238)
    14, 1, 2, 4, 1, 1, 1, 0, 149, 0, 1, 26, 0, 1,  // N(4)=1, N(1)=1 → t149 a26(1)
    14, 1, 2, 1, 1, 22, 1, 0, 150, 0, 1, 26, 0, 8,  // N(1)=1, N(22)=1 → t150 a26(8)
    19, 1, 1, 1, 1, 7, 1, 2, 14, 43, 3, 10, 0, 151, 0, 1, 26, 0, 2,  // N(1)=1, N(1)=N(14)+N(43), F10 → t151 a26(2)
    22, 1, 2, 1, 2, 4, 1, 7, 1, 3, 14, 43, 4, 3, 10, 0, 151, 0, 1, 26, 0, 3,  // N(1)=2, N(4)=1, N(1)=N(14)+N(43)+N(4), F10 → t151 a26(3)
    19, 1, 1, 1, 2, 7, 1, 2, 14, 43, 3, 10, 0, 152, 0, 1, 26, 0, 6,  // N(1)=2, N(1)=N(14)+N(43), F10 → t152 a26(6)
    22, 1, 2, 1, 3, 4, 1, 7, 1, 3, 14, 43, 4, 3, 10, 0, 152, 0, 1, 26, 0, 7,  // N(1)=3, N(4)=1, N(1)=N(14)+N(43)+N(4), F10 → t152 a26(7)
    10, 8, 11, 0, 132, 0, 1, 26, 0, 0,  // !P11 → t132 a26(0)
    8, 0, 132, 0, 0, 26, 0, 0,  // otherwise → t132 off a26
    // 58: Mark Coordinate System (offset 2366)
    21, 1, 1, 1, 1, 7, 1, 4, 33, 4, 34, 22, 6, 12, 0, 133, 0, 1, 5, 0, 24,  // N(1)=1, N(1)=N(33)+N(4)+N(34)+N(22), P12 → t133 a5(24)
    8, 0, 133, 0, 0, 0, 0, 0,  // otherwise → t133 off
    // 61: Plot Points (offset 2395)
    18, 1, 2, 28, 2, 1, 2, 3, 29, 3, 10, 0, 141, 0, 1, 0, 0, 108,  // N(28)=2, N(1)=2, F29, F10 → t141 a0(108)
    16, 1, 2, 28, 2, 1, 2, 3, 10, 0, 142, 0, 1, 0, 0, 111,  // N(28)=2, N(1)=2, F10 → t142 a0(111)
    8, 0, 139, 0, 1, 29, 128, 0,  // otherwise → t139 a29(0x8000)
    // 62: Plot Table Data (offset 2437)
    14, 1, 2, 67, 1, 1, 1, 0, 254, 0, 1, 64, 0, 0,  // N(67)=1, N(1)=1 → t254 a64(0)
    8, 0, 254, 0, 0, 0, 0, 0,  // otherwise → t254 off
    // 63: Plot Points On Path (offset 2459)
    18, 1, 2, 28, 1, 5, 129, 2, 1, 5, 1, 0, 4, 142, 1, 0, 64, 162,  // N(28)=1, N(5)≥1, N(1)=N(5)+1 → t260 k14 a0(0x40a2)
    18, 1, 2, 28, 130, 5, 1, 2, 1, 28, 1, 0, 6, 142, 1, 0, 64, 157,  // N(28)≥2, N(5)=1, N(1)=N(28)+1 → t262 k14 a0(0x409d)
    14, 1, 2, 5, 1, 1, 1, 0, 5, 129, 1, 30, 64, 0,  // N(5)=1, N(1)=1 → t261 k1 a30(0x4000)
    14, 1, 2, 28, 1, 1, 1, 0, 5, 144, 1, 30, 64, 0,  // N(28)=1, N(1)=1 → t261 k16 a30(0x4000)
    8, 0, 5, 144, 1, 30, 128, 0,  // otherwise → t261 k16 a30(0x8000)
    // 64: Plot New Function (offset 2531)
    14, 1, 2, 54, 1, 1, 1, 0, 207, 0, 1, 50, 64, 0,  // N(54)=1, N(1)=1 → t207 a50(0x4000)
    16, 1, 1, 54, 130, 2, 1, 54, 0, 0, 208, 0, 1, 50, 64, 0,  // N(54)≥2, N(1)=N(54) → t208 a50(0x4000)
    12, 1, 1, 54, 0, 0, 143, 0, 1, 40, 128, 5,  // N(54)=0 → t143 a40(0x8005)
    8, 0, 143, 0, 0, 40, 0, 0,  // otherwise → t143 off a40
    // 69: Line (offset 2581)
    10, 3, 7, 0, 153, 0, 1, 1, 0, 71,  // F7 → t153 a1(71)
    16, 1, 1, 4, 131, 2, 1, 4, 0, 0, 154, 0, 1, 1, 0, 71,  // N(4)≥3, N(1)=N(4) → t154 a1(71)
    8, 0, 153, 0, 0, 0, 0, 0,  // otherwise → t153 off
    // 70: Ray (offset 2615)
    10, 3, 7, 0, 155, 0, 1, 1, 0, 72,  // F7 → t155 a1(72)
    16, 1, 1, 4, 131, 2, 1, 4, 0, 0, 156, 0, 1, 1, 0, 72,  // N(4)≥3, N(1)=N(4) → t156 a1(72)
    8, 0, 155, 0, 0, 0, 0, 0,  // otherwise → t155 off
    // 72: Stop Animation (offset 2649)
    12, 3, 0, 3, 23, 0, 199, 0, 1, 45, 0, 0,  // F0, F23 → t199 a45(0)
    12, 4, 9, 3, 20, 0, 158, 0, 1, 33, 64, 2,  // !F9, F20 → t158 a33(0x4002)
    16, 4, 9, 3, 8, 1, 1, 1, 0, 0, 212, 0, 1, 33, 128, 0,  // !F9, F8, N(1)=0 → t212 a33(0x8000)
    8, 0, 158, 0, 0, 0, 0, 0,  // otherwise → t158 off
    // 73: Show/Hide Labels (offset 2697)
    16, 3, 5, 3, 4, 1, 1, 2, 130, 0, 166, 0, 1, 35, 0, 0,  // F5, F4, N(2)≥2 → t166 a35(0)
    12, 3, 5, 3, 4, 0, 167, 0, 1, 35, 0, 0,  // F5, F4 → t167 a35(0)
    14, 3, 5, 1, 1, 2, 130, 0, 164, 0, 1, 35, 0, 1,  // F5, N(2)≥2 → t164 a35(1)
    10, 3, 5, 0, 165, 0, 1, 35, 0, 1,  // F5 → t165 a35(1)
    8, 0, 164, 0, 0, 0, 0, 0,  // otherwise → t164 off
    // 74: Mark Center (offset 2757)
    12, 1, 1, 4, 129, 0, 37, 0, 1, 5, 0, 0,  // N(4)≥1 → t37 a5(0)
    8, 0, 37, 0, 0, 0, 0, 0,  // otherwise → t37 off
    // 75: Mark Mirror (offset 2777)
    12, 1, 1, 7, 129, 0, 34, 0, 1, 5, 0, 1,  // N(7)≥1 → t34 a5(1)
    8, 0, 34, 0, 0, 0, 0, 0,  // otherwise → t34 off
    // 76: Mark Angle (offset 2797)
    14, 1, 1, 44, 129, 3, 10, 0, 44, 0, 1, 5, 0, 12,  // N(44)≥1, F10 → t44 a5(12)
    12, 1, 1, 74, 129, 0, 45, 0, 1, 5, 0, 13,  // N(74)≥1 → t45 a5(13)
    12, 1, 1, 4, 131, 0, 38, 0, 1, 5, 0, 6,  // N(4)≥3 → t38 a5(6)
    22, 1, 2, 1, 195, 7, 2, 7, 1, 3, 13, 14, 4, 6, 22, 0, 39, 0, 1, 5, 0, 10,  // N(1)≤3, N(7)=2, N(1)=N(13)+N(14)+N(4), P22 → t39 a5(10)
    8, 0, 38, 0, 0, 0, 0, 0,  // otherwise → t38 off
    // 77: Mark Ratio (offset 2865)
    12, 1, 1, 14, 130, 0, 35, 0, 1, 5, 0, 16,  // N(14)≥2 → t35 a5(16)
    16, 1, 2, 4, 3, 1, 3, 6, 1, 0, 36, 0, 1, 5, 0, 19,  // N(4)=3, N(1)=3, P1 → t36 a5(19)
    14, 1, 1, 46, 129, 3, 10, 0, 42, 0, 1, 5, 0, 14,  // N(46)≥1, F10 → t42 a5(14)
    8, 0, 41, 0, 0, 0, 0, 0,  // otherwise → t41 off
    // 78: Mark Distance (offset 2915)
    14, 1, 1, 43, 129, 3, 10, 0, 43, 0, 1, 5, 0, 23,  // N(43)≥1, F10 → t43 a5(23)
    8, 0, 43, 0, 0, 0, 0, 0,  // otherwise → t43 off
    // 79: Mark Vector (offset 2937)
    12, 1, 1, 4, 130, 0, 40, 0, 1, 5, 0, 3,  // N(4)≥2 → t40 a5(3)
    8, 0, 40, 0, 0, 0, 0, 0,  // otherwise → t40 off
    // 81: Properties (offset 2957)
    12, 1, 1, 1, 1, 0, 176, 0, 1, 37, 0, 0,  // N(1)=1 → t176 a37(0)
    8, 0, 176, 0, 0, 0, 0, 0,  // otherwise → t176 off
    // 83: Abscissa (offset 2977)
    16, 3, 29, 1, 2, 4, 1, 1, 1, 0, 168, 0, 1, 0, 0, 90,  // F29, N(4)=1, N(1)=1 → t168 a0(90)
    18, 3, 29, 1, 1, 4, 130, 2, 1, 4, 0, 0, 169, 0, 1, 0, 0, 90,  // F29, N(4)≥2, N(1)=N(4) → t169 a0(90)
    14, 1, 2, 4, 1, 1, 1, 0, 172, 0, 1, 0, 0, 178,  // N(4)=1, N(1)=1 → t172 a0(178)
    16, 1, 1, 4, 130, 2, 1, 4, 0, 0, 173, 0, 1, 0, 0, 178,  // N(4)≥2, N(1)=N(4) → t173 a0(178)
    10, 4, 29, 0, 172, 0, 0, 0, 0, 0,  // !F29 → t172 off
    8, 0, 168, 0, 0, 0, 0, 0,  // otherwise → t168 off
    // 84: Ordinate (offset 3059)
    16, 3, 29, 1, 2, 4, 1, 1, 1, 0, 170, 0, 1, 0, 0, 96,  // F29, N(4)=1, N(1)=1 → t170 a0(96)
    18, 3, 29, 1, 1, 4, 130, 2, 1, 4, 0, 0, 171, 0, 1, 0, 0, 96,  // F29, N(4)≥2, N(1)=N(4) → t171 a0(96)
    14, 1, 2, 4, 1, 1, 1, 0, 174, 0, 1, 0, 0, 184,  // N(4)=1, N(1)=1 → t174 a0(184)
    16, 1, 1, 4, 130, 2, 1, 4, 0, 0, 175, 0, 1, 0, 0, 184,  // N(4)≥2, N(1)=N(4) → t175 a0(184)
    10, 4, 29, 0, 174, 0, 0, 0, 0, 0,  // !F29 → t174 off
    8, 0, 170, 0, 0, 0, 0, 0,  // otherwise → t170 off
    // 85: Length/Distance (offset 3141)
    14, 1, 2, 1, 2, 4, 2, 0, 90, 0, 1, 0, 0, 102,  // N(1)=2, N(4)=2 → t90 a0(102)
    16, 1, 3, 1, 2, 4, 1, 7, 1, 0, 90, 0, 1, 0, 0, 47,  // N(1)=2, N(4)=1, N(7)=1 → t90 a0(47)
    16, 1, 1, 14, 129, 2, 1, 14, 0, 0, 88, 0, 1, 0, 0, 44,  // N(14)≥1, N(1)=N(14) → t88 a0(44)
    18, 1, 1, 1, 129, 7, 1, 3, 22, 16, 23, 0, 105, 0, 1, 0, 0, 85,  // N(1)≥1, N(1)=N(22)+N(16)+N(23) → t105 a0(85)
    18, 1, 3, 1, 3, 22, 1, 4, 2, 6, 2, 0, 102, 0, 1, 0, 0, 78,  // N(1)=3, N(22)=1, N(4)=2, P2 → t102 a0(78)
    18, 1, 3, 1, 4, 22, 1, 4, 3, 6, 2, 0, 102, 0, 1, 0, 0, 78,  // N(1)=4, N(22)=1, N(4)=3, P2 → t102 a0(78)
    8, 0, 179, 0, 0, 0, 0, 0,  // otherwise → t179 off
    // 86: Perimeter (short form) (offset 3249)
    16, 1, 1, 15, 129, 2, 1, 15, 0, 0, 92, 0, 1, 0, 0, 57,  // N(15)≥1, N(1)=N(15) → t92 a0(57)
    17, 1, 1, 1, 129, 7, 1, 2, 22, 16, 0, 94, 0, 1, 0, 0, 60,  // N(1)≥1, N(1)=N(22)+N(16) → t94 a0(60)
    8, 0, 92, 0, 0, 0, 0, 0,  // otherwise → t92 off
    // 87: Dotted (offset 3290)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 88: Dashed (offset 3298)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 89: Solid (offset 3306)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 90: Hairline (offset 3314)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 91: Thin (offset 3322)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 92: Medium width (offset 3330)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 93: Thick (offset 3338)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 94: Smallest point (offset 3346)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 95: Smaller point (offset 3354)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 96: Medium point (offset 3362)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 97: Largest point (offset 3370)
    5, 3, 0, 9, 1,  // F0 → style slot + 0x100
    3, 9, 0,  // otherwise → style slot
    // 98: Text Style (offset 3378)
    12, 3, 0, 3, 15, 0, 191, 12, 1, 43, 0, 1,  // F0, F15 → t191 k12 a43(1)
    10, 3, 15, 0, 191, 12, 1, 43, 0, 0,  // F15 → t191 k12 a43(0)
    10, 6, 9, 0, 191, 12, 1, 43, 0, 0,  // P9 → t191 k12 a43(0)
    8, 0, 191, 0, 0, 0, 0, 0,  // otherwise → t191 off
    // 100: Angle (short form) (offset 3418)
    14, 1, 2, 1, 3, 4, 3, 0, 96, 0, 1, 0, 0, 63,  // N(1)=3, N(4)=3 → t96 a0(63)
    18, 1, 3, 1, 3, 22, 1, 4, 2, 6, 2, 0, 100, 0, 1, 0, 0, 71,  // N(1)=3, N(22)=1, N(4)=2, P2 → t100 a0(71)
    18, 1, 3, 1, 4, 22, 1, 4, 3, 6, 2, 0, 100, 0, 1, 0, 0, 71,  // N(1)=4, N(22)=1, N(4)=3, P2 → t100 a0(71)
    8, 0, 96, 0, 0, 0, 0, 0,  // otherwise → t96 off
    // 102: Presentation button (offset 3476)
    16, 1, 1, 20, 129, 2, 1, 20, 0, 0, 202, 0, 1, 25, 0, 7,  // N(20)≥1, N(1)=N(20) → t202 a25(7)
    8, 0, 202, 0, 0, 0, 0, 0,  // otherwise → t202 off
    // 103: Parametric Color (offset 3500)
    16, 1, 2, 28, 1, 17, 1, 3, 19, 0, 205, 0, 1, 47, 0, 0,  // N(28)=1, N(17)=1, F19 → t205 a47(0)
    16, 1, 2, 28, 3, 17, 3, 3, 19, 0, 205, 0, 1, 47, 0, 1,  // N(28)=3, N(17)=3, F19 → t205 a47(1)
    8, 0, 205, 0, 0, 0, 0, 0,  // otherwise → t205 off
    // 104: Other Color (offset 3540)
    12, 3, 0, 3, 2, 0, 206, 0, 1, 48, 0, 1,  // F0, F2 → t206 a48(1)
    10, 3, 2, 0, 206, 0, 1, 48, 0, 0,  // F2 → t206 a48(0)
    10, 6, 9, 0, 206, 0, 1, 48, 0, 1,  // P9 → t206 a48(1)
    8, 0, 206, 0, 0, 0, 0, 0,  // otherwise → t206 off
    // 105: Show/Hide Motion Controller (offset 3580)
    12, 3, 24, 6, 7, 0, 204, 0, 1, 49, 0, 0,  // F24, P7 → t204 a49(0)
    8, 0, 203, 0, 1, 49, 0, 1,  // otherwise → t203 a49(1)
    // 106: New Function (offset 3600)
    8, 0, 209, 0, 1, 40, 128, 1,  // otherwise → t209 a40(0x8001)
    // 111: Cut (offset 3608)
    10, 6, 10, 0, 217, 0, 1, 53, 0, 0,  // P10 → t217 a53(0)
    14, 1, 1, 1, 129, 8, 8, 0, 217, 0, 1, 53, 0, 0,  // N(1)≥1, !P8 → t217 a53(0)
    8, 0, 217, 0, 0, 0, 0, 0,  // otherwise → t217 off
    // 112: Copy (offset 3640)
    10, 6, 10, 0, 218, 0, 1, 54, 0, 0,  // P10 → t218 a54(0)
    14, 1, 1, 1, 129, 8, 8, 0, 218, 0, 1, 54, 0, 0,  // N(1)≥1, !P8 → t218 a54(0)
    8, 0, 218, 0, 0, 0, 0, 0,  // otherwise → t218 off
    // 114: Clear (offset 3672)
    10, 6, 10, 0, 231, 0, 1, 21, 0, 0,  // P10 → t231 a21(0)
    14, 1, 1, 1, 129, 8, 8, 0, 230, 1, 1, 21, 0, 0,  // N(1)≥1, !P8 → t230 k1 a21(0)
    8, 0, 231, 0, 0, 0, 0, 0,  // otherwise → t231 off
    // 115: Arc On Circle (offset 3704)
    18, 1, 3, 22, 1, 4, 2, 1, 3, 6, 2, 0, 220, 0, 1, 0, 0, 122,  // N(22)=1, N(4)=2, N(1)=3, P2 → t220 a0(122)
    16, 1, 2, 4, 3, 1, 3, 6, 2, 0, 220, 0, 1, 0, 0, 126,  // N(4)=3, N(1)=3, P2 → t220 a0(126)
    8, 0, 220, 0, 0, 0, 0, 0,  // otherwise → t220 off
    // 116: Arc Through 3 Points (offset 3746)
    16, 1, 2, 4, 3, 1, 3, 8, 1, 0, 221, 0, 1, 0, 0, 128,  // N(4)=3, N(1)=3, !P1 → t221 a0(128)
    8, 0, 221, 0, 0, 0, 0, 0,  // otherwise → t221 off
    // 117: Derivative (offset 3770)
    14, 1, 2, 54, 1, 1, 1, 0, 222, 0, 1, 51, 64, 0,  // N(54)=1, N(1)=1 → t222 a51(0x4000)
    16, 1, 1, 54, 130, 2, 1, 54, 0, 0, 223, 0, 1, 51, 64, 0,  // N(54)≥2, N(1)=N(54) → t223 a51(0x4000)
    8, 0, 222, 0, 0, 0, 0, 0,  // otherwise → t222 off
    // 118: Iterate (offset 3808)
    18, 3, 0, 1, 2, 28, 129, 1, 130, 6, 15, 0, 225, 0, 1, 61, 1, 0,  // F0, N(28)≥1, N(1)≥2, P15 → t225 a61(0x100)
    10, 3, 25, 0, 224, 0, 1, 61, 0, 0,  // F25 → t224 a61(0)
    16, 1, 2, 52, 1, 1, 1, 6, 13, 0, 226, 0, 1, 0, 0, 143,  // N(52)=1, N(1)=1, P13 → t226 a0(143)
    18, 1, 1, 52, 129, 2, 1, 52, 0, 6, 13, 0, 227, 0, 1, 0, 0, 143,  // N(52)≥1, N(1)=N(52), P13 → t227 a0(143)
    10, 3, 0, 0, 225, 0, 0, 0, 0, 0,  // F0 → t225 off
    8, 0, 224, 0, 0, 0, 0, 0,  // otherwise → t224 off
    // 119: Edit Definition (offset 3888)
    14, 1, 1, 64, 1, 3, 13, 0, 194, 0, 1, 40, 64, 10,  // N(64)=1, F13 → t194 a40(0x400a)
    14, 1, 1, 66, 1, 3, 13, 0, 194, 0, 1, 40, 64, 10,  // N(66)=1, F13 → t194 a40(0x400a)
    14, 1, 1, 65, 1, 3, 13, 0, 194, 0, 1, 40, 64, 10,  // N(65)=1, F13 → t194 a40(0x400a)
    16, 1, 2, 28, 1, 1, 1, 3, 13, 0, 192, 0, 1, 40, 64, 2,  // N(28)=1, N(1)=1, F13 → t192 a40(0x4002)
    18, 1, 4, 54, 1, 1, 1, 57, 0, 60, 0, 0, 193, 0, 1, 40, 64, 3,  // N(54)=1, N(1)=1, N(57)=0, N(60)=0 → t193 a40(0x4003)
    8, 0, 236, 0, 0, 0, 0, 0,  // otherwise → t236 off
    // 120: Coordinate Distance (offset 3972)
    14, 1, 2, 1, 2, 4, 2, 0, 247, 0, 1, 0, 0, 136,  // N(1)=2, N(4)=2 → t247 a0(136)
    8, 0, 247, 0, 0, 0, 0, 0,  // otherwise → t247 off
    // 121: Slope (short form) (offset 3994)
    14, 1, 2, 7, 1, 1, 1, 0, 248, 0, 1, 0, 0, 139,  // N(7)=1, N(1)=1 → t248 a0(139)
    16, 1, 1, 7, 130, 2, 1, 7, 0, 0, 249, 0, 1, 0, 0, 139,  // N(7)≥2, N(1)=N(7) → t249 a0(139)
    8, 0, 248, 0, 0, 0, 0, 0,  // otherwise → t248 off
    // 123: Label (offset 4032)
    14, 1, 1, 1, 129, 3, 6, 0, 255, 1, 1, 65, 0, 0,  // N(1)≥1, F6 → t255 k1 a65(0)
    14, 3, 0, 1, 1, 1, 0, 0, 1, 128, 1, 65, 0, 0,  // F0, N(1)=0 → t257 a65(0)
    8, 0, 0, 128, 0, 0, 0, 0,  // otherwise → t256 off
    // 124: Tabulate (offset 4068)
    18, 1, 1, 1, 129, 7, 1, 3, 28, 21, 56, 0, 251, 0, 1, 0, 0, 146,  // N(1)≥1, N(1)=N(28)+N(21)+N(56) → t251 a0(146)
    8, 0, 251, 0, 0, 0, 0, 0,  // otherwise → t251 off
    // 125: Add Table Data (offset 4094)
    14, 1, 2, 68, 1, 1, 1, 0, 252, 0, 1, 62, 0, 0,  // N(68)=1, N(1)=1 → t252 a62(0)
    8, 0, 252, 0, 0, 0, 0, 0,  // otherwise → t252 off
    // 126: Remove Table Data (offset 4116)
    16, 1, 2, 68, 1, 1, 1, 6, 16, 0, 253, 0, 1, 63, 0, 0,  // N(68)=1, N(1)=1, P16 → t253 a63(0)
    8, 0, 253, 0, 0, 0, 0, 0,  // otherwise → t253 off
    // 127: Value Of Point (offset 4140)
    14, 1, 2, 1, 1, 10, 1, 0, 2, 128, 1, 67, 64, 0,  // N(1)=1, N(10)=1 → t258 a67(0x4000)
    16, 1, 1, 10, 129, 2, 1, 10, 0, 0, 3, 128, 1, 67, 64, 0,  // N(10)≥1, N(1)=N(10) → t259 a67(0x4000)
    18, 3, 0, 1, 3, 1, 2, 4, 1, 5, 1, 0, 2, 128, 1, 0, 0, 152,  // F0, N(1)=2, N(4)=1, N(5)=1 → t258 a0(152)
    20, 3, 0, 1, 2, 5, 1, 4, 130, 2, 1, 4, 1, 0, 3, 128, 1, 0, 0, 152,  // F0, N(5)=1, N(4)≥2, N(1)=N(4)+1 → t259 a0(152)
    8, 0, 2, 128, 0, 0, 0, 0,  // otherwise → t258 off
    // 130: Increase Value (offset 4216)
    14, 10, 129, 3, 64, 66, 65, 0, 9, 128, 1, 70, 0, 0,  // (N(64)+N(66)+N(65))≥1 → t265 a70(0)
    8, 0, 9, 128, 0, 0, 0, 0,  // otherwise → t265 off
    // 131: Decrease Value (offset 4238)
    14, 10, 129, 3, 64, 66, 65, 0, 10, 128, 1, 70, 0, 1,  // (N(64)+N(66)+N(65))≥1 → t266 a70(1)
    8, 0, 10, 128, 0, 0, 0, 0,  // otherwise → t266 off
    // 132: Increase Resolution (offset 4260)
    10, 3, 28, 0, 11, 128, 1, 71, 0, 0,  // F28 → t267 a71(0)
    8, 0, 11, 128, 0, 0, 0, 0,  // otherwise → t267 off
    // 133: Decrease Resolution (offset 4278)
    10, 3, 28, 0, 12, 128, 1, 71, 0, 1,  // F28 → t268 a71(1)
    8, 0, 12, 128, 0, 0, 0, 0,  // otherwise → t268 off
    // 134: Increase Iterations (offset 4296)
    15, 10, 129, 2, 52, 69, 6, 14, 0, 228, 0, 1, 72, 0, 0,  // (N(52)+N(69))≥1, P14 → t228 a72(0)
    8, 0, 228, 0, 0, 0, 0, 0,  // otherwise → t228 off
    // 135: Decrease Iterations (offset 4319)
    15, 10, 129, 2, 52, 69, 6, 14, 0, 229, 0, 1, 72, 0, 1,  // (N(52)+N(69))≥1, P14 → t229 a72(1)
    8, 0, 229, 0, 0, 0, 0, 0,  // otherwise → t229 off
    // 136: Create Custom Transformation (offset 4342)
    16, 1, 2, 4, 1, 1, 1, 6, 18, 0, 24, 128, 1, 73, 0, 1,  // N(4)=1, N(1)=1, P18 → t280 a73(1)
    18, 1, 2, 4, 2, 1, 2, 3, 18, 6, 0, 0, 24, 128, 1, 73, 0, 2,  // N(4)=2, N(1)=2, F18, P0 → t280 a73(2)
    16, 1, 2, 4, 2, 1, 2, 6, 0, 0, 23, 128, 1, 73, 0, 0,  // N(4)=2, N(1)=2, P0 → t279 a73(0)
    8, 0, 23, 128, 0, 0, 0, 0,  // otherwise → t279 off
    // 138: Custom transformation section (offset 4400)
    10, 3, 17, 0, 0, 15, 1, 0, 0, 0,  // F17 → t0 k15 a0(0)
    8, 0, 0, 15, 0, 0, 0, 0,  // otherwise → t0 k15 off
    // 139: Crop Picture To Polygon (offset 4418)
    16, 1, 3, 62, 1, 15, 1, 1, 2, 0, 239, 8, 1, 75, 0, 0,  // N(62)=1, N(15)=1, N(1)=2 → t239 k8 a75(0)
    8, 0, 240, 0, 0, 0, 0, 0,  // otherwise → t240 off
    // 146: Define Drawing Function (offset 4442)
    14, 1, 2, 62, 1, 1, 1, 0, 20, 129, 1, 77, 0, 0,  // N(62)=1, N(1)=1 → t276 k1 a77(0)
    8, 0, 19, 128, 0, 0, 0, 0,  // otherwise → t275 off
}};
// clang-format on

}  // namespace vel
