// The texts that name CAPI 2.0 commands, subcommands, and Info, Reason and cause values in the
// protocol file.
#pragma once

#include <cstdint>

const char* Decode_Command(uint8_t byCommand);
const char* Decode_Sub(uint8_t bySubcommand);
// The meaning of a CAPI 2.0 Info or Reason value, or of an ISDN cause (0x3480 + cause);
// "No additional information" for any other value.
const char* InfoValueText(unsigned nValue);
