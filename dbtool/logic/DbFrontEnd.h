// The database tool's row of the shared windows (ui/logic/ToolFrontEnd.h), and what its progress
// dialog shows at the start and the end of a job.
#pragma once

#include "ui/logic/ToolFrontEnd.h"

inline constexpr const char* kSuccessText = "Success to up/download DB !";
inline constexpr const char* kFailureText = "Fail to up/download DB !\nSee Monitor dialog or trace file";
inline constexpr const char* kInvalidRangeTraceText = "Invalid DB Range chosen";

extern const ToolFrontEnd kDbFrontEnd;

// Prepares the job-state values shown at the start of step 3: the address and size of block 0 of
// the chosen range (logged), the model name, "Unknown", "BEGINNING" and zero counters. When the
// range has no block, "Invalid DB Range chosen" goes to the trace file and the total is 0.
void ResetDbSessionInfo();
