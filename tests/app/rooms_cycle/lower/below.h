#pragma once
// A lower room that wrongly includes the room above it.
#include "app/upper/above.h"
