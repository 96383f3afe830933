#pragma once
// Includes a folder that includes this one back.
#include "right/right.h"
#include "below/below.h"
