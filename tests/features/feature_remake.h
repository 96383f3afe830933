#pragma once
// Set by `feature_tests --remake`: each document is made anew through the
// program and stored, with its picture and objects, before it is checked.
namespace vel::feature_testing {
extern bool g_remake;
}  // namespace vel::feature_testing
