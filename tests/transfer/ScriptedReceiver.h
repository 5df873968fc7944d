// A scripted ZMODEM receiver (the system's side of an upload) with faults to order. It keeps what
// it takes by position, answers a ZDATA at another position than its own with ZRPOS, and acknowledges
// ZCRCQ and ZCRCW sub-packets, as a careful receiver does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/transfer/ScriptedPeer.h"

struct ReceiverFaults {
    uint8_t nZrinitFlags = 0x23;  // ZF0 of its ZRINIT (0x63 asks for every control character escaped)
    bool bSilent = false;          // never answers anything
    bool bAbortZsinit = false;     // answers ZSINIT with ZABORT
    int nRejectSubPacket = -1;     // takes the n-th data sub-packet (from 0) as damaged: ZRPOS, once
    int nIgnoreZcrcq = -1;         // leaves the n-th ZCRCQ (from 0) unanswered
    bool bSilentFromZcrcq = false; // from the first ZCRCQ on answers nothing
    bool bAbortAtZcrcq = false;    // answers the first ZCRCQ with ZABORT
    bool bSkipFile = false;        // answers the ZEOF with ZSKIP instead of ZRINIT
    bool bNoFinalZrinit = false;   // leaves the ZEOF unanswered
    int nUnansweredZeofs = 0;      // leaves the first n ZEOFs unanswered
    bool bNoZfileAnswer = false;   // leaves every ZFILE unanswered
    // From its first ZCRCQ (from the ZEOF) on it sends this header (a type) over and over, and
    // nothing else; -1 for none.
    int nRepeatFromZcrcq = -1;
    int nRepeatFromZeof = -1;
    int nZrinitsBeforeZfin = 0;    // repeats its ZRINIT this many times before it answers our ZFIN
    bool bNoZfinAnswer = false;    // leaves our ZFIN without a ZFIN of its own
    // The first ZSINITs (ZFILEs) get these answers instead: a header type, or -1 for none.
    std::vector<int> zsinitMisses{};
    std::vector<int> zfileMisses{};
    // Headers (by type) it sends unasked after the sub-packet that follows its first ZCRCQ.
    std::vector<int> afterZcrcq{};
};

class CScriptedReceiver {
public:
    explicit CScriptedReceiver(ReceiverFaults faults) : m_faults(faults) {}

    void Attach(CScriptedLink& link);

    const PeerBytes& Received() const { return m_received; }
    const PeerBytes& FileInfo() const { return m_fileInfo; }
    const PeerBytes& Attention() const { return m_attention; }
    int Zcrcqs() const { return m_nZcrcqs; }
    int SubPackets() const { return m_nSubPackets; }
    bool GotZfin() const { return m_bGotZfin; }

private:
    PeerBytes Answer(const PeerFrame& frame);
    PeerBytes DataSubPacket(const PeerFrame& frame);
    // The next of misses, as the bytes it answers with; nullopt once they are used up.
    static std::optional<PeerBytes> NextMiss(const std::vector<int>& misses, size_t& nUsed);

    // Sends nType over and over from now on, and nothing else.
    void RepeatForEver(int nType);

    ReceiverFaults m_faults;
    CScriptedLink* m_pLink = nullptr;
    enum class Expect { None, Attention, FileInfo, Data } m_expect = Expect::None;
    PeerBytes m_received;
    PeerBytes m_fileInfo;
    PeerBytes m_attention;
    bool m_bTaking = false;  // data at the own position is being taken
    bool m_bRejected = false;
    bool m_bSilent = false;
    bool m_bGotZfin = false;
    int m_nZcrcqs = 0;
    bool m_bAfterZcrcqSent = false;
    size_t m_nZsinitMisses = 0;
    size_t m_nZfileMisses = 0;
    int m_nZeofs = 0;
    int m_nSubPackets = 0;
};
