#pragma once
// Only included: not part of the cycle.
