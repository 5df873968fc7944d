#include "tests/transfer/ScriptedReceiver.h"

namespace {
enum : int { kZrqinit = 0, kZrinit = 1, kZsinit = 2, kZack = 3, kZfile = 4, kZskip = 5, kZabort = 7, kZfin = 8, kZrpos = 9, kZdata = 10, kZeof = 11 };
}

void CScriptedReceiver::Attach(CScriptedLink& link) {
    m_pLink = &link;
    link.SetScript([this](const PeerFrame& frame) { return Answer(frame); });
}

void CScriptedReceiver::RepeatForEver(int nType) {
    const PeerBytes header = peer::HexHeader(nType, static_cast<uint32_t>(m_received.size()));
    m_pLink->SetNoise(header, static_cast<int>(header.size()));
    m_bSilent = true;
}

PeerBytes CScriptedReceiver::DataSubPacket(const PeerFrame& frame) {
    const int nIndex = m_nSubPackets++;
    if (!m_bTaking) {
        return {};
    }
    if (nIndex == m_faults.nRejectSubPacket && !m_bRejected) {
        m_bRejected = true;
        m_bTaking = false;
        return peer::HexHeader(kZrpos, static_cast<uint32_t>(m_received.size()));
    }
    if (!frame.bCrcOk) {
        m_bTaking = false;
        return peer::HexHeader(kZrpos, static_cast<uint32_t>(m_received.size()));
    }
    m_received.insert(m_received.end(), frame.data.begin(), frame.data.end());
    if (frame.nEnd == 'h' || frame.nEnd == 'k') {
        m_bTaking = false;
    }
    if (frame.nEnd == 'j') {
        const int nZcrcq = m_nZcrcqs++;
        if (m_faults.bAbortAtZcrcq) {
            return peer::HexHeader(kZabort, 0);
        }
        if (m_faults.nRepeatFromZcrcq >= 0) {
            RepeatForEver(m_faults.nRepeatFromZcrcq);
            return {};
        }
        if (m_faults.bSilentFromZcrcq) {
            m_bSilent = true;
            return {};
        }
        if (nZcrcq == m_faults.nIgnoreZcrcq) {
            return {};
        }
    }
    if (frame.nEnd == 'j' || frame.nEnd == 'k') {
        return peer::HexHeader(kZack, static_cast<uint32_t>(m_received.size()));
    }
    if (m_nZcrcqs > 0 && !m_bAfterZcrcqSent) {
        m_bAfterZcrcqSent = true;
        PeerBytes unasked;
        for (const int nType : m_faults.afterZcrcq) {
            const PeerBytes header = peer::HexHeader(nType, static_cast<uint32_t>(m_received.size()));
            unasked.insert(unasked.end(), header.begin(), header.end());
        }
        return unasked;
    }
    return {};
}

std::optional<PeerBytes> CScriptedReceiver::NextMiss(const std::vector<int>& misses, size_t& nUsed) {
    if (nUsed >= misses.size()) {
        return std::nullopt;
    }
    const int nType = misses[nUsed++];
    return nType < 0 ? PeerBytes{} : peer::HexHeader(nType, 0);
}

PeerBytes CScriptedReceiver::Answer(const PeerFrame& frame) {
    if (m_faults.bSilent || m_bSilent) {
        return {};
    }
    if (frame.kind == PeerFrame::Kind::SubPacket) {
        const Expect expect = m_expect;
        if (expect == Expect::Attention) {
            m_expect = Expect::None;
            m_attention = frame.data;
            return frame.bCrcOk ? peer::HexHeader(kZack, 0) : PeerBytes{};
        }
        if (expect == Expect::FileInfo) {
            m_expect = Expect::None;
            m_fileInfo = frame.data;
            m_bTaking = false;
            return peer::HexHeader(kZrpos, 0);
        }
        return DataSubPacket(frame);
    }
    if (frame.kind != PeerFrame::Kind::HexHeader && frame.kind != PeerFrame::Kind::BinaryHeader) {
        return {};
    }
    const uint8_t abFlags[4] = {0, 0, 0, m_faults.nZrinitFlags};
    switch (frame.nType) {
        case kZrqinit:
            return peer::HexHeaderBytes(kZrinit, abFlags);
        case kZsinit:
            if (m_faults.bAbortZsinit) {
                return peer::HexHeader(kZabort, 0);
            }
            if (std::optional<PeerBytes> miss = NextMiss(m_faults.zsinitMisses, m_nZsinitMisses)) {
                return *miss;
            }
            m_expect = Expect::Attention;
            return {};
        case kZfile:
            if (m_faults.bNoZfileAnswer) {
                return {};
            }
            if (std::optional<PeerBytes> miss = NextMiss(m_faults.zfileMisses, m_nZfileMisses)) {
                return *miss;
            }
            m_expect = Expect::FileInfo;
            return {};
        case kZdata:
            if (frame.Position() != m_received.size()) {
                m_bTaking = false;
                return peer::HexHeader(kZrpos, static_cast<uint32_t>(m_received.size()));
            }
            m_bTaking = true;
            return {};
        case kZeof:
            if (m_faults.nRepeatFromZeof >= 0) {
                RepeatForEver(m_faults.nRepeatFromZeof);
                return {};
            }
            if (frame.Position() != m_received.size() || m_faults.bNoFinalZrinit ||
                m_nZeofs++ < m_faults.nUnansweredZeofs) {
                return {};
            }
            return m_faults.bSkipFile ? peer::HexHeader(kZskip, 0) : peer::HexHeaderBytes(kZrinit, abFlags);
        case kZfin: {
            m_bGotZfin = true;
            PeerBytes answer;
            for (int n = 0; n < m_faults.nZrinitsBeforeZfin; ++n) {
                answer = peer::Cat({answer, peer::HexHeaderBytes(kZrinit, abFlags)});
            }
            return m_faults.bNoZfinAnswer ? answer : peer::Cat({answer, peer::HexHeader(kZfin, 0)});
        }
        default:
            return {};
    }
}
