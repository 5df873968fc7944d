// The protocol output of the ISDN link: every line the link writes goes through ProtocolPrintf into
// the session's protocol file ("<base>.prt"), and at the most detailed trace level a decoded trace
// of each CAPI message. The output is on only while the protocol file is open; lines written at any
// other time go nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int PROTOCOL_KIND_TRACE = 1;  // a message trace; the wire message comes with it
inline constexpr int PROTOCOL_KIND_TEXT = 2;   // plain text

// Large enough for the longest message trace: a 2048-byte data block at three characters a byte
// with the header and parameter lines. Longer texts are cut at its end.
inline constexpr size_t kProtocolTextSize = 9216;

using ProtocolOutputFn = void (*)(const char* szText, int nKind, const uint8_t* pWire, size_t nWireSize);

// Sets the text buffer and the output function and empties the buffer; null for either switches
// the output off.
void SetProtocolOutput(char* pBuffer, size_t nBufferSize, ProtocolOutputFn output);
bool IsProtocolOutputOn();

// Formats the text into the buffer (from its start) and hands it to the output as plain text.
void ProtocolPrintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// Building one message trace: ProtocolBeginText empties the buffer, ProtocolAppendf formats behind
// what is there (within the buffer's room), ProtocolHandOut passes the whole text to the output.
void ProtocolBeginText();
void ProtocolAppendf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
void ProtocolHandOut(int nKind, const uint8_t* pWire, size_t nWireSize);

extern FILE* g_pProtocolFile;
// Opens "<base>.prt" for writing (truncating) and switches the output on into it; false (with the
// line "Can't open protocol-file !!\n", which goes nowhere) when it cannot be opened.
bool OpenProtocolFile(const std::string& strBase);
// Closes the protocol file when it is open and switches the output off.
void CloseProtocolFile();
// The output into the protocol file: the text as it is, and after a message trace a line for each
// of its Info, Reason and Reason_B3 that is not 0; flushed after every call.
void ProtocolFileOutput(const char* szText, int nKind, const uint8_t* pWire, size_t nWireSize);
