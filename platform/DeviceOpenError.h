// The trace line that tells why a serial or modem device did not open: the system's error text,
// and for a device the user may not open, the group that would let them.
#pragma once

#include <string>

std::string DeviceOpenErrorText(const std::string& strPath, int nError);
