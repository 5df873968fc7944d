// What the fast data paths of every link (TCP, USB) show and count alike: the opening of a
// transfer (the "File Transferring" window's fields, the progress range, the status text and the
// send's opening line) and the counts and window fields after each piece.
// szLink is the link's name as the texts carry it: "TCP" or "USB".
#pragma once

#include <cstdint>

class CZmodemSession;

// How a tool's uploads report, which the two tools do differently.
struct FastSendReport {
    bool bSizeLine;         // logs "<link>_FASTDataSend : filesize : %u bytes" (the image's size) first
    bool bStartLine;        // traces "-----Start <link>_FASTDataSend()" once the window is set up
    bool bShowTransmitted;  // shows the data bytes sent so far as the bytes transmitted
};
inline constexpr FastSendReport kDbFastSendReport{
    .bSizeLine = false,
    .bStartLine = true,
    .bShowTransmitted = false,
};
inline constexpr FastSendReport kUpgradeFastSendReport{
    .bSizeLine = true,
    .bStartLine = false,
    .bShowTransmitted = true,
};

// Upload: the progress range is the sender's block, dwRange bytes.
void BeginFastDataSend(CZmodemSession& session, const FastSendReport& report, const char* szLink, uint32_t dwRange);
// After a piece of nData data bytes went out; dwSendTotal is what the link counts as sent so far
// (shown as the bytes tried).
void CountSentPiece(CZmodemSession& session, const FastSendReport& report, const char* szLink, uint32_t nData,
                    uint32_t dwSendTotal);

// Download: the block is m_dwDBSize bytes; returns that size.
uint32_t BeginFastDataReceive(CZmodemSession& session, const char* szLink);
// After nData bytes of the block were written.
void CountReceivedPiece(CZmodemSession& session, uint32_t nData);

// The window's bar at dwPosition of dwRange.
void ShowFastDataPercent(uint32_t dwPosition, uint32_t dwRange);
