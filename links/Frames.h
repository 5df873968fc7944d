// The routines every link's packet steps share: appending a frame to the session send buffer, the
// frame length rule and the packet test, taking the next frame out of the received bytes, the
// version text of VERSION_INF, the 16-bit file sum that CHECKSUM_INF carries, the builders of the
// frames a PC sends, and byte dumps that never show the administrator password.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "links/PacketTable.h"
#include "links/SessionBuffer.h"

// Appends bytes (a built frame, or terminal characters) behind the pending bytes of g_abSendBuffer.
// Refused with "SendBuffer is full!" when pending + nLength reaches the capacity, so at most
// capacity - 1 bytes are ever pending. The link's writer then writes them out in one write.
bool AppendSendBuffer(const uint8_t* pBytes, int nLength);
bool AppendSendBuffer(const std::vector<uint8_t>& frame);

// The frame length rule of a tool's readers. Class 0x10: types 0x12, 0x13, 0x15, 0x17 (and, where
// the tool moves databases, 0x21 and 0x22) carry data (length = LEN + 5), every other type has
// none (length = 4). The service classes from 0x11 up to the rule's last class: types 0x11, 0x12,
// 0x14, 0x16, 0x17 carry data, every other type has none. Every other class is never complete.
struct FrameRule {
    uint8_t byLastClass;  // the highest class that completes
    bool bDatabaseTypes;  // DATABASE_INF and DATABASE_RES carry data
};
extern const FrameRule kDbFrameRule;       // classes 0x10 to 0x13, with the database types
extern const FrameRule kUpgradeFrameRule;  // classes 0x10 and 0x11 only

// Whether the nLength bytes at pBuffer (from the STX) are one complete frame by the rule.
bool IsCompletePacket(const uint8_t* pBuffer, int nLength, const FrameRule& rule);

// Byte 1 is byClass and byte 2 is byType (the frame holds at least kFrameSizeNoData bytes).
bool IsPacket(const uint8_t* pFrame, uint8_t byClass, uint8_t byType);

// Takes the next complete frame out of the pending bytes of buffer into pOut (nMax bytes of room),
// under the buffer's lock, so another thread may append received bytes at any time.
// Bytes in front of the first STX are dropped first. Then, from the STX on, each ETX within the
// first nMax bytes is tried as the frame's end with the tool's length rule (an ETX inside the data fails
// the rule and the scan goes on); a frame found is removed from the pending bytes. Returns:
//   the frame's length (4 to nMax): the frame is in pOut; the bytes behind it stay pending;
//   0: no complete frame yet; the pending bytes stay as they are and the caller waits for more;
//   -1: give up: more than nMax bytes are pending without a frame, or the frame at the front can
//       never be handed out (a class the rule never completes, an end byte that is not ETX where
//       the rule wants it, or a frame longer than nMax). The front STX is dropped, so the next
//       call drops what follows up to the next STX and finds the frames behind it.
int ExtractFrame(CSessionBuffer& buffer, uint8_t* pOut, int nMax, const FrameRule& rule);

// The version text of a VERSION_INF frame of nFrameLength bytes: the LEN bytes from offset 4.
// False (text empty, length 0) when the frame is shorter than LEN + 5 bytes.
bool CopyVersionText(const uint8_t* pFrame, int nFrameLength, int& nTextLength, std::string& strText);

// The 16-bit byte sum (wrapping at 65536) of the dwSize bytes of a file from dwOffset on; the sum
// covers what the file holds of that stretch. False when the file cannot be opened or read.
// Writes the position reached and the sum to the trace file.
bool CalcFileChecksum(const std::string& strPath, uint16_t& wSum, uint32_t dwOffset, uint32_t dwSize);

// The frames a PC sends, byte for byte.
std::vector<uint8_t> BuildPasswordReq(const AdminPassword& password);  // LEN 0 when there is none
std::vector<uint8_t> BuildServiceReq(uint8_t byService);
std::vector<uint8_t> BuildVersionReq();
std::vector<uint8_t> BuildDatabaseInf(uint32_t dwBlockAddress, uint32_t dwBlockSize);
std::vector<uint8_t> BuildStartReq(uint8_t byService);
std::vector<uint8_t> BuildChecksumInf(uint8_t byService, uint8_t byChecksumId, uint16_t wSum);
std::vector<uint8_t> BuildRestartReq(uint8_t byService, uint8_t byRestartData);
std::vector<uint8_t> BuildFlashUpReq();
std::vector<uint8_t> BuildServiceEndInf(uint8_t byService, bool bRestart);

// A byte dump "<head>[n]:" followed by " %02x" per byte, e.g. DumpFrameBytes("WriteData", p, n).
// The four password bytes of every PASSWORD_REQ frame among the bytes are left out of the line, and
// so is every byte abLeftOut marks (the access word); n stays the number of all bytes.
std::string DumpFrameBytes(const char* szHead, const uint8_t* pBytes, int nLength,
                           const std::vector<bool>& abLeftOut = {});
