#include "sim/SimIsdnSystem.h"

#include <algorithm>
#include <limits>

#include "sim/SimProtocol.h"

namespace {

constexpr size_t kPacketSize = 1036;
constexpr size_t kPacketData = 1024;
constexpr uint8_t kTypeDataPc = 0x15;
constexpr uint8_t kTypeDataAck = 0x16;
constexpr uint8_t kTypeDataNack = 0x17;

SimBytes Frame(uint8_t bClass, uint8_t bType) { return BuildSimFrame(bClass, bType); }
SimBytes Frame(uint8_t bClass, uint8_t bType, std::initializer_list<uint8_t> data) {
    return BuildSimFrame(bClass, bType, std::vector<uint8_t>(data));
}

uint32_t Number32(const SimBytes& b, size_t nAt) {
    return ReadSimBigEndian32(std::span<const uint8_t>(b).subspan(nAt, 4));
}

}  // namespace

void ApplySimFault(CSimIsdnSystem& system, SimFault eFault, int nSystemType) {
    SimIsdnFaults& faults = system.faults;
    switch (eFault) {
        case SimFault::RefuseService: faults.bServiceNack = true; break;
        case SimFault::ForeignVersion: system.strVersion = ForeignVersionText(nSystemType); break;
        case SimFault::AlwaysNack: faults.nChecksumNacks = std::numeric_limits<int>::max(); break;
        case SimFault::NackOnce: faults.nChecksumNacks = 1; break;
        case SimFault::WrongRestartAck: faults.bWrongRestartData = true; break;
        case SimFault::NoFlashUpAck: faults.bNoFlashUpAck = true; break;
        default: break;
    }
}

uint16_t SimDataPcSum(const SimBytes& packet) {
    uint32_t dwSum = 0;
    for (size_t i = 0; i < kPacketSize - 3 && i < packet.size(); ++i) {
        dwSum += packet[i];
    }
    return uint16_t(dwSum);
}

CSimIsdnSystem::CSimIsdnSystem(CSimCapiController& controller, int nSystemType, uint32_t dwSeed)
    : m_controller(controller) {
    const SimModel* pModel = FindSimModel(nSystemType);
    m_image.Generate(*pModel, dwSeed);
    strVersion = pModel->szVersion;
    m_controller.onB3Up = [] { return std::vector<SimBytes>{Frame(SIM_CLASS_NEGO, SIM_NEGO_START)}; };
    m_controller.answer = [this](const SimBytes& block) { return Answer(block); };
}

CSimIsdnSystem::~CSimIsdnSystem() {
    m_controller.onB3Up = nullptr;
    m_controller.answer = nullptr;
}

std::vector<SimBytes> CSimIsdnSystem::Answer(const SimBytes& block) {
    if (block.size() < 4 || block[0] != SIM_STX) {
        return {};
    }
    const std::pair<uint8_t, uint8_t> request{block[1], block[2]};
    if (faults.clearCallAtRequest == request) {
        faults.clearCallAtRequest.reset();
        m_controller.ClearCall(0x3490);
        return {};
    }
    if (faults.unansweredRequests.count(request) != 0) {
        return {};
    }
    if (block[1] == SIM_CLASS_NEGO && faults.packetFailOnce.erase(block[2]) != 0) {
        return {Frame(SIM_CLASS_PACKET_FAIL, 0x10)};
    }
    if (block[1] == SIM_CLASS_NEGO) {
        return AnswerNego(block);
    }
    if (block[1] == SIM_CLASS_SERVICE_END && block.size() >= 7 && block[2] == SIM_SERVICE_END_INF) {
        m_record.bServiceEnded = true;
        m_record.byServiceEndService = block[4];
        m_record.byRestartFlag = block[5];
        return {};
    }
    if (block[2] == kTypeDataPc) {
        m_record.dataPcClasses.insert(block[1]);
    }
    if (block[1] != m_byService || m_byService == 0) {
        return {};
    }
    if (block[2] == kTypeDataPc) {
        return AnswerDataPacket(block);
    }
    if (m_byService == SIM_SVC_UPGRADE) {
        return AnswerUpgrade(block);
    }
    if (block[2] == kTypeDataAck || block[2] == kTypeDataNack) {
        return AnswerAck(block);
    }
    return {};
}

std::vector<SimBytes> CSimIsdnSystem::AnswerNego(const SimBytes& block) {
    switch (block[2]) {
        case SIM_PASSWORD_REQ: {
            const size_t nLength = block[3];
            m_record.abPassword.assign(block.begin() + 4, block.begin() + long(std::min(block.size(), 4 + nLength)));
            const bool bOk = abPassword.empty() || m_record.abPassword == abPassword;
            return {Frame(SIM_CLASS_NEGO, bOk ? SIM_PASSWORD_ACK : SIM_PASSWORD_NACK)};
        }
        case SIM_SERVICE_REQ:
            if (block.size() < 6) {
                return {};
            }
            m_byService = block[4];
            return {Frame(SIM_CLASS_NEGO, faults.bServiceNack ? SIM_SERVICE_NACK : SIM_SERVICE_ACK, {block[4]})};
        case SIM_VERSION_REQ:
            return {BuildSimFrame(SIM_CLASS_NEGO, SIM_VERSION_INF,
                                  std::vector<uint8_t>(strVersion.begin(), strVersion.end()))};
        case SIM_DATABASE_INF: {
            if (block.size() < 12) {
                return {};
            }
            m_dwBlockAddress = Number32(block, 4);
            m_dwBlockSize = Number32(block, 8);
            m_lastAcked.reset();
            SimBytes res = BuildSimFrame(SIM_CLASS_NEGO, SIM_DATABASE_RES, std::span<const uint8_t>(block).subspan(4, 8));
            if (faults.bOversizeDatabaseRes) {
                res.insert(res.end() - 1, 0x00);
            }
            return {res};
        }
        case SIM_START_REQ:
            if (block.size() < 6) {
                return {};
            }
            m_record.abUpgradeImage.clear();
            m_bImageVerified = false;
            return {Frame(SIM_CLASS_NEGO, SIM_START_ACK, {block[4]})};
        default:
            return {};
    }
}

uint32_t CSimIsdnSystem::PacketCount() const { return uint32_t((m_dwBlockSize + kPacketData - 1) / kPacketData); }

SimBytes CSimIsdnSystem::DataPacket(uint32_t dwNumber) const {
    const uint32_t dwOffset = dwNumber * uint32_t(kPacketData);
    const uint32_t dwLength = std::min<uint32_t>(uint32_t(kPacketData), m_dwBlockSize - dwOffset);
    const std::vector<uint8_t> data = m_image.Read(m_dwBlockAddress + dwOffset, dwLength);
    SimBytes packet(kPacketSize, 0);
    packet[0] = SIM_STX;
    packet[1] = m_byService;
    packet[2] = kTypeDataPc;
    for (int i = 0; i < 4; ++i) {
        packet[3 + i] = uint8_t(dwNumber >> (24 - 8 * i));
    }
    packet[7] = uint8_t(data.size() >> 8);
    packet[8] = uint8_t(data.size());
    std::copy(data.begin(), data.end(), packet.begin() + 9);
    const uint16_t wSum = SimDataPcSum(packet);
    packet[1033] = uint8_t(wSum >> 8);
    packet[1034] = uint8_t(wSum);
    packet[1035] = SIM_ETX;
    return packet;
}

std::vector<SimBytes> CSimIsdnSystem::AnswerDataPacket(const SimBytes& block) {
    if (block.size() != kPacketSize) {
        return {};
    }
    ++m_record.nDataPackets;
    const uint32_t dwNumber = Number32(block, 3);
    if (faults.clearCallAtPacket == dwNumber) {
        faults.clearCallAtPacket.reset();
        m_controller.ClearCall(0x3490);
        return {};
    }
    if (faults.vanishAtPacket == dwNumber && vanish) {
        faults.vanishAtPacket.reset();
        vanish();
        return {};
    }
    if (faults.silentFromPacket && dwNumber >= *faults.silentFromPacket) {
        return {};
    }
    std::vector<uint8_t> abNumber(block.begin() + 3, block.begin() + 7);
    const uint16_t wSum = uint16_t(block[1033] << 8 | block[1034]);
    const size_t nLength = size_t(block[7] << 8 | block[8]);
    const bool bGood = !faults.bNackEveryPacket && wSum == SimDataPcSum(block) && nLength <= kPacketData &&
                       block[kPacketSize - 1] == SIM_ETX;
    if (bGood && m_byService == SIM_SVC_UPGRADE) {
        TakeImagePacket(block, dwNumber, nLength);
    } else if (bGood) {
        m_image.Write(m_dwBlockAddress + dwNumber * uint32_t(kPacketData),
                      std::span<const uint8_t>(block).subspan(9, nLength));
    }
    return {BuildSimFrame(m_byService, bGood ? kTypeDataAck : kTypeDataNack, abNumber)};
}

std::vector<SimBytes> CSimIsdnSystem::AnswerAck(const SimBytes& block) {
    // The PC's DATA_ACK and DATA_NACK are 8 bytes: its ETX is not sent.
    if (block.size() < 8 || block[3] != 4) {
        return {};
    }
    const bool bAck = block[2] == kTypeDataAck;
    const uint32_t dwNumber = Number32(block, 4);
    if (bAck) {
        m_record.acksReceived.push_back(dwNumber);
    } else {
        m_record.nacksReceived.push_back(dwNumber);
        if (dwNumber == 0) {
            ++m_record.nDataNacksForFirst;
        }
    }
    if (faults.bSilentDownload) {
        return {};
    }
    if (bAck && faults.bAnswerOnlyNewAcks) {
        if (m_lastAcked && dwNumber <= *m_lastAcked) {
            return {};
        }
        m_lastAcked = dwNumber;
    }
    uint32_t dwNext = bAck ? dwNumber + 1 : dwNumber;
    if (bAck && faults.duplicatePacket == dwNumber) {
        faults.duplicatePacket.reset();
        dwNext = dwNumber;
    } else if (faults.outOfOrderPacket == dwNext) {
        faults.outOfOrderPacket.reset();
        ++dwNext;
    }
    if (dwNext >= PacketCount()) {
        return {};
    }
    if (faults.clearCallAtPacket == dwNext) {
        faults.clearCallAtPacket.reset();
        m_controller.ClearCall(0x3490);
        return {};
    }
    if (faults.silentFromPacket && dwNext >= *faults.silentFromPacket) {
        return {};
    }
    SimBytes packet = DataPacket(dwNext);
    if (faults.badSumPacket == dwNext) {
        faults.badSumPacket.reset();
        packet[1034] ^= 0x5A;
    }
    if (faults.doubledPacket == dwNext) {
        faults.doubledPacket.reset();
        return {packet, packet};
    }
    return {packet};
}

void CSimIsdnSystem::TakeImagePacket(const SimBytes& block, uint32_t dwNumber, size_t nLength) {
    const size_t nOffset = size_t(dwNumber) * kPacketData;
    if (nOffset + nLength > kSimMaxImageSize) {
        return;
    }
    std::vector<uint8_t>& image = m_record.abUpgradeImage;
    if (image.size() < nOffset + nLength) {
        image.resize(nOffset + nLength);
    }
    std::copy(block.begin() + 9, block.begin() + long(9 + nLength), image.begin() + long(nOffset));
    m_record.nLastDataLength = nLength;
    m_record.nImageTransfers += dwNumber == 0 ? 1 : 0;
}

std::vector<SimBytes> CSimIsdnSystem::AnswerUpgrade(const SimBytes& block) {
    switch (block[2]) {
        case SIM_CHECKSUM_INF: {
            if (block.size() < 8 || block[3] != 3) {
                return {};
            }
            ++m_record.nChecksumInfs;
            const uint8_t byId = block[4];
            const uint16_t wAsked = uint16_t(block[5] << 8 | block[6]);
            uint16_t wHeld = 0;
            for (const uint8_t byte : m_record.abUpgradeImage) {
                wHeld = uint16_t(wHeld + byte);
            }
            bool bAck = byId == SIM_CHECKSUM_ID_IMAGE && !m_record.abUpgradeImage.empty() && wHeld == wAsked;
            if (faults.nChecksumNacks > 0) {
                --faults.nChecksumNacks;
                bAck = false;
            }
            m_bImageVerified = bAck;
            const uint8_t byAnswerId = faults.bWrongChecksumId ? uint8_t(SIM_CHECKSUM_ID_BOOT) : byId;
            return {Frame(SIM_SVC_UPGRADE, bAck ? SIM_CHECKSUM_ACK : SIM_CHECKSUM_NACK, {byAnswerId})};
        }
        case SIM_RESTART_REQ: {
            if (block.size() < 6 || block[3] != 1) {
                return {};
            }
            m_record.restartData.push_back(block[4]);
            m_record.abUpgradeImage.clear();
            m_bImageVerified = false;
            const uint8_t byData = faults.bWrongRestartData ? uint8_t(SIM_RESTART_DATA_UPGRADE + 1) : block[4];
            return {Frame(SIM_SVC_UPGRADE, SIM_RESTART_ACK, {byData})};
        }
        case SIM_FLASH_UP_REQ:
            ++m_record.nFlashUpReqs;
            if (!m_bImageVerified || faults.bNoFlashUpAck) {
                return {};
            }
            m_record.bFlashed = true;
            return {Frame(SIM_SVC_UPGRADE, SIM_FLASH_UP_ACK)};
        default:
            return {};
    }
}
