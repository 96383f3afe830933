/*
 * Looks up the dialog control that belongs to a field of a property page. The table's rows are
 * picked by page kind and its columns by that page's field numbers, so a change to either
 * numbering needs the same change here. Several ids occur on more than one page, so an id alone
 * does not tell which field it serves.
 */
#include "properties/property_page_kind.h"

namespace vel {
namespace {

// Field index -> control id, 0 where the field has no control.
constexpr int32_t kControlIds[kPropertyPageKinds][14] = {
    {0, 0, 1066, 0, 1015, 1016, 1159, 1071},                                // Object
    {1064, 1065, 1067, 1100},                                               // Label
    {1380, 1384, 1385, 1386, 1340},                                         // Marker
    {1440, 1159},                                                           // Opacity
    {1075, 1073, 1125, 1126, 1127, 0, 1159, 1437},                          // Plot
    {1078, 1266, 1252, 0, 1715},                                            // Value
    {0, 0, 0, 0, 0, 1330, 1322, 1323, 1133, 1310, 1313, 1315, 1317, 1319},  // Animation
    {1266, 1129, 1159},                                                     // Hide/Show
    {1130, 1266},                                                           // Move
    {1145},                                                                 // Scroll
    {1203, 1213, 1214, 1153},                                               // Link
    {1305, 1160, 1159, 1161, 1266, 1252, 1253},                             // Series
    {1281, 1266, 1294},                                                     // Iteration
    {1253, 1254, 1307, 1257, 1258, 1266},                                   // Parameter
    {1159},                                                                 // Table
    {1380},                                                                 // Axis
    {1561, 1261},                                                           // Function
};

}  // namespace

// On the Iteration row, field 2 gives 1294, while field 3 gives 0 because unlisted entries are
// filled with zeros.
int32_t PageFieldControlId(int32_t kind, int32_t field) {
  // An index out of range gives the same 0 as a field without a control, so callers need only one
  // test.
  if (kind < 0 || kind >= kPropertyPageKinds || field < 0 || field >= 14) return 0;
  return kControlIds[kind][field];
}

}  // namespace vel
