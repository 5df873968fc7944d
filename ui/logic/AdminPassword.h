// The administrator password of the User Information step of both tools: empty or four ASCII
// characters (the PASSWORD_REQ field is four bytes). It reaches the job state only, never the
// profile, a log line or a control after the step.
#pragma once

#include <string>

#include "links/JobState.h"

inline constexpr const char* kPasswordLengthText = "The length of ADMIN PASSWORD must be 4 or 0!";

bool IsValidAdminPassword(const std::string& strPassword);
// The four password bytes of the job state; all zero when there is none.
AdminPassword AdminPasswordBytes(const std::string& strPassword);
// Overwrites a secret before it is dropped.
void WipeText(std::string& strText);
