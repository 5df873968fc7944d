// The line settings of every serial device the tools open: raw bytes, 8 data bits, no parity, one
// stop bit, no flow control, reads that return at once with what has arrived, and the device
// usable without carrier (the modem link watches carrier through the modem lines).
#pragma once

#include <termios.h>

// Sets these into tio, leaving its speeds as they are.
void MakeRawLine(termios& tio);
