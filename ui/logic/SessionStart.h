// The thread body of a job of the progress dialog: SessionThreadProc, or a test's own.
#pragma once

#include <functional>

using SessionProc = std::function<int()>;
