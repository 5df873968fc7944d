// CTransferLink: the link under a file transfer, as the ZMODEM engine sees it. Each link (serial,
// modem, LAN, USB; ISDN does nothing) hides its own I/O behind these calls. Every call comes from
// the transfer's worker thread, which is the link's only writer while the transfer runs.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

class CZmodemSession;

// A header hunt skips at most a receive window and about a second of line time (a byte is ten bits
// on the line) before it gives up, so a line that never goes quiet cannot hold a header wait.
inline constexpr int kHeaderHuntWindow = 1400;
inline constexpr int kFastestLineRate = 57600;
constexpr int HeaderHuntLimitAt(int nBitsPerSecond) { return kHeaderHuntWindow + nBitsPerSecond / 10; }

class CTransferLink {
public:
    virtual ~CTransferLink() = default;

    // Writes n bytes; 1 when they went out, 0 when not.
    virtual int Write(const uint8_t* pBytes, int nCount) = 0;
    // Takes up to nCount bytes that have arrived; 0 when none have (never waits).
    virtual int Read(uint8_t* pBuffer, int nCount) = 0;
    // Bytes that have arrived and wait to be read (a look, no wait).
    virtual int PendingInput() = 0;
    // Waits at most timeout for input to arrive (it may return earlier). The default sleeps the
    // whole interval on the process clock.
    virtual void WaitForInput(Milliseconds timeout);
    // Drops input not yet read; returns how many bytes were read out of the driver for it (its
    // trace line), or -1 when the link has nothing to report.
    virtual int DropInput() = 0;
    // Drops output not yet sent.
    virtual void DropOutput() = 0;
    // True when the link is gone (a dropped modem call, a closed LAN control connection).
    virtual bool IsLost() = 0;

    // How many 5 ms polls a timed byte read makes before it times out on this link.
    virtual int ByteReadPolls() const { return 700; }
    // The index of the poll that a timed byte read has reached after waiting this long, the figure
    // of g_nWaitCount: its 5 ms polls, from 0 up to one less than ByteReadPolls().
    virtual int BytePollIndexAt(Milliseconds waited) const;
    // How many bytes a header hunt reads without finding a header before it gives up as if the
    // line had gone quiet. The default, the bound of the fastest serial line, is the LAN link's.
    virtual int HeaderHuntLimit() const { return HeaderHuntLimitAt(kFastestLineRate); }
    // Called before each data sub-packet of the sender's data loop (the LAN link paces itself
    // there against its control thread).
    virtual void BeforeDataSubPacket() {}
    // Called on the worker thread when the transfer's worker starts and when it has ended (the LAN
    // link lets its control thread cancel the transfer in between).
    virtual void OnTransferStart(CZmodemSession&) {}
    virtual void OnTransferEnd() {}

    // The fast data paths, on the links that have one: 0 when the block went through, nonzero when
    // it failed. A link without a fast path returns nonzero.
    virtual int FastDataSend(CZmodemSession& session);
    virtual int FastDataReceive(CZmodemSession& session);
};

// The ISDN link's transfer link: its data never comes here, and every call does nothing.
class CNullTransferLink final : public CTransferLink {
public:
    int Write(const uint8_t*, int) override { return 0; }
    int Read(uint8_t*, int) override { return 0; }
    int PendingInput() override { return 0; }
    int DropInput() override { return -1; }
    void DropOutput() override {}
    bool IsLost() override { return false; }
};
