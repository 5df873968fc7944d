// ZmodemState: the per-transfer state of the ZMODEM engine, cleared by each worker at its start.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct ZmodemState {
    int nRetry = 0;          // retries in the current phase (errors in a row)
    int nTotalErrors = 0;    // errors of the whole transfer
    uint32_t dwBytes = 0;    // data bytes moved
    std::time_t tStart = 0;  // worker start
    std::string szFileName;  // receiver: the local file's path
    int nFiles = 0;          // files announced (sender) or received (receiver)
    uint32_t dwTotalBytes = 0;
    int nSubPacket = 0;       // data sub-packets sent or received
    uint32_t dwFileSize = 0;  // size used by the estimated time

    // What the sender announces in ZFILE (mode, serial number and file type go as 0).
    int nZFilesLeft = 0;
    uint32_t dwZBytesLeft = 0;
    uint32_t dwZFileSize = 0;
    std::time_t tZFileTime = 0;

    int nRxFlags = 0;          // sender: ZF0 of the receiver's ZRINIT
    bool bVarHeaders = false;  // headers that carry their own length are in use
    bool bWantCrc32 = false;   // this side asks for CRC-32
    bool bEscapeCtl = false;   // escape every control character
    int nRxBufLen = 0;         // sender: buffer length the receiver announced (kept, not used)
    int nNulls = 0;            // NUL bytes sent ahead of a ZDATA header
    bool bUseCrc32 = false;    // CRC-32 agreed for the binary headers and data this side sends
    int nCrcMode = 0;          // CRC of the binary header being sent and of the data: 1 CRC-32
    int nRxCount = 0;          // data bytes of the last received sub-packet

    uint32_t lTxFileOffset = 0;  // sender's position in the block
    uint32_t lRxFileOffset = 0;  // receiver's position in the block: bytes written
    uint32_t dwRxFileSize = 0;   // receiver: the expected size
    std::string szZFileName;     // sender: the path whose name goes in ZFILE; receiver: the name ZFILE carried
    int nSubPacketLength = 0;    // sender: data bytes per sub-packet
    std::time_t tRxFileTime = 0; // receiver: the ZFILE time plus 28800 seconds
};
