#include "sim/SimCapiController.h"

#include "sim/SimCapiCodec.h"

using namespace simcapi;

CSimCapiController::CSimCapiController(uint16_t wControllers, uint16_t wBChannels)
    : m_wControllers(wControllers), m_wBChannels(wBChannels) {}

SimBytes CSimCapiController::Conf(uint8_t byCommand, uint16_t wNumber, uint32_t dwAddress, uint16_t wInfo) const {
    const auto found = faults.confInfo.find(byCommand);
    const uint16_t wSent = found != faults.confInfo.end() ? found->second : wInfo;
    return Writer(m_wApplId, byCommand, kConf, wNumber, dwAddress).Word(wSent).Finish();
}

void CSimCapiController::Send(const SimBytes& message) {
    Header header;
    if (ReadHeader(message, header) && header.bySub == kInd) {
        m_unanswered.insert({header.byCommand, header.wNumber});
    }
    m_out.push_back(message);
}

void CSimCapiController::Answer(uint8_t byCommand, const SimBytes& conf, std::vector<SimBytes> indications,
                                bool bOk) {
    const bool bConfOk = bOk && !faults.confInfo.contains(byCommand);
    const bool bSendConf = !faults.noConfFor.contains(byCommand);
    if (!bConfOk) {
        indications.clear();
    }
    if (faults.bIndBeforeConf) {
        for (const SimBytes& ind : indications) Send(ind);
    }
    if (bSendConf) {
        Send(conf);
    }
    if (!faults.bIndBeforeConf) {
        for (const SimBytes& ind : indications) Send(ind);
    }
}

void CSimCapiController::Put(const SimBytes& message) {
    Header h;
    if (!ReadHeader(message, h)) {
        return;
    }
    m_wApplId = h.wApplId;
    if (h.bySub == kResp) {
        m_unanswered.erase({h.byCommand, h.wNumber});
        if (h.byCommand == kDataB3 && m_nDataOut > 0) {
            --m_nDataOut;
            DeliverData();
        }
        if (h.byCommand == kDisconnect) {
            Ended();
        }
        return;
    }
    if (h.bySub != kReq) {
        return;
    }
    switch (h.byCommand) {
    case kListen:
        Answer(kListen, Conf(kListen, h.wNumber, h.dwAddress, 0), {}, h.dwAddress >= 1 && h.dwAddress <= m_wControllers);
        break;
    case kAlert:
        Answer(kAlert, Conf(kAlert, h.wNumber, h.dwAddress, 0), {}, true);
        break;
    case kConnect: {
        const uint32_t dwController = h.dwAddress & 0x7F;
        if (m_call || dwController < 1 || dwController > m_wControllers) {
            Answer(kConnect, Conf(kConnect, h.wNumber, h.dwAddress, 0x2003), {}, false);
            break;
        }
        const uint32_t dwPlci = dwController | (uint32_t(m_byNextPlci++) << 8);
        const bool bOk = !faults.confInfo.contains(kConnect);
        // A call that the network clears at once is never up.
        if (bOk && faults.wCallClearedReason == 0) {
            m_call = Call{dwPlci, dwPlci | (1u << 16)};
        }
        std::vector<SimBytes> inds;
        if (faults.wCallClearedReason != 0) {
            inds.push_back(Writer(m_wApplId, kDisconnect, kInd, m_wNextNumber++, dwPlci)
                               .Word(faults.wCallClearedReason).Finish());
        } else {
            inds.push_back(Writer(m_wApplId, kConnectActive, kInd, m_wNextNumber++, dwPlci)
                               .EmptyStruct().EmptyStruct().EmptyStruct().Finish());
        }
        Answer(kConnect, Conf(kConnect, h.wNumber, dwPlci, 0), inds, bOk);
        break;
    }
    case kConnectB3: {
        const bool bOk = m_call && m_call->dwPlci == h.dwAddress;
        const uint32_t dwNcci = m_call ? m_call->dwNcci : h.dwAddress;
        if (faults.bNoB3Active) {
            Answer(kConnectB3, Conf(kConnectB3, h.wNumber, dwNcci, bOk ? 0 : 0x2002), {}, bOk);
            break;
        }
        if (bOk && !faults.confInfo.contains(kConnectB3)) {
            m_call->bB3Up = true;
        }
        Answer(kConnectB3, Conf(kConnectB3, h.wNumber, dwNcci, bOk ? 0 : 0x2002),
               {Writer(m_wApplId, kConnectB3Active, kInd, m_wNextNumber++, dwNcci).EmptyStruct().Finish()}, bOk);
        if (B3Up() && onB3Up) {
            for (const SimBytes& block : onB3Up()) {
                m_pendingData.push_back(block);
            }
            DeliverData();
        }
        break;
    }
    case kDataB3: {
        const uint16_t wLength = Word(message, 16);
        const uint16_t wHandle = Word(message, 18);
        const size_t nAt = Word(message, 0);
        const bool bOk = B3Up() && m_call->dwNcci == h.dwAddress && nAt + wLength <= message.size();
        if (bOk) {
            m_received.emplace_back(message.begin() + long(nAt), message.begin() + long(nAt + wLength));
        }
        const SimBytes conf = Writer(m_wApplId, kDataB3, kConf, h.wNumber, h.dwAddress)
                                  .Word(wHandle)
                                  .Word(faults.confInfo.contains(kDataB3) ? faults.confInfo.at(kDataB3)
                                                                          : (bOk ? 0 : 0x2002))
                                  .Finish();
        if (bOk && answer) {
            for (const SimBytes& block : answer(m_received.back())) {
                m_pendingData.push_back(block);
            }
        }
        if (faults.bIndBeforeConf || faults.bDataBeforeConf) {
            DeliverData();
        }
        if (!faults.noConfFor.contains(kDataB3)) {
            Send(conf);
        }
        DeliverData();
        break;
    }
    case kDisconnectB3: {
        // The NCCI exists from its CONNECT_B3_CONF on, whether or not the B channel came up.
        const bool bOk = m_call && m_call->dwNcci == h.dwAddress;
        if (bOk && !faults.confInfo.contains(kDisconnectB3)) {
            m_call->bB3Up = false;
        }
        Answer(kDisconnectB3, Conf(kDisconnectB3, h.wNumber, h.dwAddress, bOk ? 0 : 0x2002),
               {Writer(m_wApplId, kDisconnectB3, kInd, m_wNextNumber++, h.dwAddress).Word(0).EmptyStruct().Finish()},
               bOk);
        break;
    }
    case kDisconnect: {
        const bool bOk = m_call && m_call->dwPlci == h.dwAddress;
        std::vector<SimBytes> inds;
        if (bOk && m_call->bB3Up) {
            m_call->bB3Up = false;
            inds.push_back(Writer(m_wApplId, kDisconnectB3, kInd, m_wNextNumber++, m_call->dwNcci)
                               .Word(0).EmptyStruct().Finish());
        }
        if (!faults.bNoDisconnectInd) {
            inds.push_back(Writer(m_wApplId, kDisconnect, kInd, m_wNextNumber++, h.dwAddress).Word(0).Finish());
        }
        Answer(kDisconnect, Conf(kDisconnect, h.wNumber, h.dwAddress, bOk ? 0 : 0x2002), inds, bOk);
        break;
    }
    default:
        Send(Conf(h.byCommand, h.wNumber, h.dwAddress, 0x1102));
        break;
    }
}

void CSimCapiController::SendBlock(const SimBytes& block) {
    m_pendingData.push_back(block);
    DeliverData();
}

void CSimCapiController::DeliverData() {
    while (B3Up() && !m_pendingData.empty() && m_nDataOut < kMaxUnansweredData) {
        const SimBytes& block = m_pendingData.front();
        Send(Writer(m_wApplId, kDataB3, kInd, m_wNextNumber++, m_call->dwNcci)
                 .Dword(0)
                 .Word(uint16_t(block.size()))
                 .Word(m_wNextDataHandle++)
                 .Word(0)
                 .Qword(0)
                 .Finish(block));
        m_pendingData.pop_front();
        ++m_nDataOut;
    }
}

void CSimCapiController::ClearCall(uint16_t wReason) {
    if (!m_call) {
        return;
    }
    if (m_call->bB3Up) {
        Send(Writer(m_wApplId, kDisconnectB3, kInd, m_wNextNumber++, m_call->dwNcci).Word(0x3301).EmptyStruct().Finish());
        m_call->bB3Up = false;
    }
    Send(Writer(m_wApplId, kDisconnect, kInd, m_wNextNumber++, m_call->dwPlci).Word(wReason).Finish());
}

void CSimCapiController::Ended() {
    m_call.reset();
    m_pendingData.clear();
    m_nDataOut = 0;
}

std::optional<SimBytes> CSimCapiController::Get() {
    if (m_out.empty()) {
        return std::nullopt;
    }
    SimBytes message = std::move(m_out.front());
    m_out.pop_front();
    return message;
}
