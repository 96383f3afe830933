#pragma once
#include "app/lower/below.h"
