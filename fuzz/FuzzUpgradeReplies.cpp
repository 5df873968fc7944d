// The upgrade's answer waits on arbitrary replies of a system: CHECKSUM_ACK/NACK (the boot ROM and
// the image), RESTART_ACK and FLASH_UP_ACK. Whatever comes, a wait reads at most the frames it may,
// and an answer counts only when the frame is exactly the awaited packet of the upgrade class.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "links/Frames.h"
#include "links/PacketLink.h"
#include "links/SessionBuffer.h"
#include "upgrade/session/UpgradeSteps.h"

namespace {

// A link whose system's replies are the fuzzer's bytes, read by the upgrade rule.
class CFuzzLink final : public CPacketLink {
public:
    CFuzzLink(const uint8_t* pData, size_t nSize) : m_buffer(4096) {
        m_buffer.Append(pData, static_cast<int>(nSize < 4096 ? nSize : 4096));
    }
    bool SendFrame(const std::vector<uint8_t>&) override { return true; }
    int ReadPacket(uint8_t* pBuffer, int nSize) override {
        ++m_nReads;
        int nLength = ExtractFrame(m_buffer, pBuffer, nSize, kUpgradeFrameRule);
        while (nLength < 0) {
            nLength = ExtractFrame(m_buffer, pBuffer, nSize, kUpgradeFrameRule);
        }
        if (nLength > nSize) {
            std::abort();
        }
        m_abLast.assign(pBuffer, pBuffer + nLength);
        return nLength > 0 ? nLength : -1;
    }
    bool IsLinkLost() override { return false; }
    const CPacketLinkTraits& Traits() const override { return kTcpUpgradeLinkTraits; }

    int m_nReads = 0;
    std::vector<uint8_t> m_abLast;

private:
    CSessionBuffer m_buffer;
};

bool IsUpgradePacket(const std::vector<uint8_t>& frame, uint8_t byType) {
    return frame.size() >= 4 && frame[1] == 0x11 && frame[2] == byType;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    {
        CFuzzLink link(pData, nSize);
        bool bAck = false;
        const bool bAnswered = WaitChecksumAnswer(link, true, bAck);
        if (link.m_nReads > 2 ||
            (bAnswered && !IsUpgradePacket(link.m_abLast, bAck ? TYPE_CHECKSUM_ACK : TYPE_CHECKSUM_NACK)) ||
            (bAnswered && link.m_abLast.size() < 6)) {
            std::abort();
        }
    }
    {
        CFuzzLink link(pData, nSize);
        if (RequestFlashUp(link, kTcpUpgradeSteps) && !IsUpgradePacket(link.m_abLast, TYPE_FLASH_UP_ACK)) {
            std::abort();
        }
        if (link.m_nReads > 3) {
            std::abort();
        }
    }
    {
        CFuzzLink link(pData, nSize);
        if (RequestRestart(link, kSerialUpgradeSteps) &&
            (!IsUpgradePacket(link.m_abLast, TYPE_RESTART_ACK) || link.m_abLast.size() < 6)) {
            std::abort();
        }
    }
    return 0;
}
