#include "tests/support/SimCapiDriver.h"

#include <cstring>

#include "isdn/CapiMessage.h"
#include "platform/Clock.h"

namespace {
constexpr size_t kKeptBlocks = 16;  // more than the 7 a controller holds out unanswered
}

unsigned CSimCapiDriver::IsInstalled() { return m_bInstalled ? CAPI_NOERROR : CAPI_NOT_INSTALLED; }

unsigned CSimCapiDriver::Register(unsigned, unsigned, unsigned, uint16_t& wApplId) {
    if (!m_bInstalled) {
        return CAPI_NOT_INSTALLED;
    }
    ++m_nRegistrations;
    wApplId = 1;
    return CAPI_NOERROR;
}

unsigned CSimCapiDriver::Release(uint16_t wApplId) {
    ++m_nReleases;
    return wApplId == 1 ? CAPI_NOERROR : CAPI_ILLEGAL_APPLICATION;
}

unsigned CSimCapiDriver::PutMessage(uint16_t, const uint8_t* pMessage) {
    std::vector<uint8_t> message(pMessage, pMessage + CapiWireLength(pMessage));
    m_puts.push_back(message);
    CapiMessage decoded;
    DecodeCapiMessage(decoded, message.data(), message.size());
    if (decoded.Command == CAPI_DATA_B3 && decoded.Subcommand == CAPI_REQ) {
        const uint8_t* pData = CapiDataPointer(decoded);
        if (pData != nullptr) {
            message.insert(message.end(), pData, pData + decoded.DataLength);
        }
    }
    m_controller.Put(message);
    return CAPI_NOERROR;
}

unsigned CSimCapiDriver::GetMessage(uint16_t, const uint8_t*& pMessage) {
    ++m_nPolls;
    std::optional<std::vector<uint8_t>> next = m_controller.Get();
    if (!next) {
        ClockSleep(kPollWait);
        next = m_controller.Get();
        if (!next) {
            return CAPI_RECEIVE_QUEUE_EMPTY;
        }
    }
    const size_t nLength = CapiWireLength(next->data());
    m_current.assign(next->begin(), next->begin() + long(nLength));
    if (nLength < next->size()) {
        m_dataBlocks.emplace_back(next->begin() + long(nLength), next->end());
        if (m_dataBlocks.size() > kKeptBlocks) {
            m_dataBlocks.pop_front();
        }
        const uint64_t qAddress = reinterpret_cast<uintptr_t>(m_dataBlocks.back().data());
        if (m_current.size() >= 30) {
            std::memcpy(m_current.data() + 22, &qAddress, 8);
        }
    }
    pMessage = m_current.data();
    return CAPI_NOERROR;
}

unsigned CSimCapiDriver::GetVersion(uint32_t adwVersion[4]) {
    if (!m_bInstalled) {
        return CAPI_NOT_INSTALLED;
    }
    const uint32_t adwSim[4] = {2, 0, 1, 0};
    std::memcpy(adwVersion, adwSim, sizeof adwSim);
    return CAPI_NOERROR;
}

unsigned CSimCapiDriver::GetProfile(unsigned nController, uint8_t abProfile[64]) {
    std::memset(abProfile, 0, 64);
    if (!m_bInstalled) {
        return CAPI_NOT_INSTALLED;
    }
    if (nController == 0) {
        abProfile[0] = uint8_t(m_controller.Controllers());
    } else if (nController <= m_controller.Controllers()) {
        abProfile[0] = uint8_t(m_controller.Controllers());
        abProfile[2] = uint8_t(m_controller.BChannels());
    } else {
        return 0x2002;
    }
    return CAPI_NOERROR;
}
