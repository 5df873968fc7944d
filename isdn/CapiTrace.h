// The decoded trace of one CAPI message in the protocol file: a header line with the message's name,
// application id, number, length and the elapsed time, then one line per parameter in wire order.
#pragma once

#include <cstddef>
#include <cstdint>

// Traces the message of nWireSize bytes. A DATA_B3 message's data is passed apart (never read
// through the address the message carries): its Data line shows these bytes, leaving out the four
// password bytes of a PASSWORD_REQ frame; the address itself is never shown.
void TraceCapiMessage(const uint8_t* pWire, size_t nWireSize, const uint8_t* pData, size_t nDataLength);

// Appends bytes to the text being built: letters, digits and blanks as themselves, a run of other
// bytes as "<%02x %02x ...>". The bytes 41 42 00 FF 43 come out as AB<00 ff>C.
void TraceBytes(const uint8_t* pBytes, size_t nCount);
