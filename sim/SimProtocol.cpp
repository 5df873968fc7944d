#include "sim/SimProtocol.h"

#include <algorithm>

namespace {

enum class FrameShape { NoData, WithLen, UnknownType, UnknownClass };

// The packet table: which packets carry a LEN byte. A known class with an unknown type is judged by
// its fourth byte (an ETX there ends a frame without data).
FrameShape ShapeOf(uint8_t bClass, uint8_t bType) {
    switch (bClass) {
        case SIM_CLASS_NEGO:
            switch (bType) {
                case SIM_NEGO_START:
                case SIM_VERSION_REQ:
                case SIM_PASSWORD_ACK:
                case SIM_PASSWORD_NACK:
                    return FrameShape::NoData;
                case SIM_SERVICE_REQ:
                case SIM_SERVICE_ACK:
                case SIM_SERVICE_NACK:
                case SIM_VERSION_INF:
                case SIM_START_REQ:
                case SIM_START_ACK:
                case SIM_PASSWORD_REQ:
                case SIM_DATABASE_INF:
                case SIM_DATABASE_RES:
                    return FrameShape::WithLen;
                default:
                    return FrameShape::UnknownType;
            }
        case SIM_SVC_UPGRADE:
        case SIM_SVC_UPLOAD:
        case SIM_SVC_DOWNLOAD:
            // Checksum, its answers and the restart request carry data; flash-up does not.
            if (bType >= 0x10 && bType <= 0x14) {
                return FrameShape::WithLen;
            }
            return bType == 0x18 || bType == 0x19 ? FrameShape::NoData : FrameShape::UnknownType;
        case SIM_CLASS_SERVICE_END:
            return bType == SIM_SERVICE_END_INF ? FrameShape::WithLen : FrameShape::UnknownType;
        case SIM_CLASS_PACKET_FAIL:
            return FrameShape::NoData;
        default:
            return FrameShape::UnknownClass;
    }
}

}  // namespace

std::vector<uint8_t> BuildSimFrame(uint8_t bClass, uint8_t bType) { return {SIM_STX, bClass, bType, SIM_ETX}; }

std::vector<uint8_t> BuildSimFrame(uint8_t bClass, uint8_t bType, std::span<const uint8_t> abData) {
    const size_t nLen = std::min(abData.size(), kSimMaxFrameData);
    std::vector<uint8_t> abFrame(nLen + 5);
    abFrame[0] = SIM_STX;
    abFrame[1] = bClass;
    abFrame[2] = bType;
    abFrame[3] = static_cast<uint8_t>(nLen);
    std::copy_n(abData.begin(), nLen, abFrame.begin() + 4);
    abFrame[nLen + 4] = SIM_ETX;
    return abFrame;
}

uint32_t ReadSimBigEndian32(std::span<const uint8_t> abBytes) {
    uint32_t dwValue = 0;
    for (size_t i = 0; i < 4 && i < abBytes.size(); ++i) {
        dwValue = (dwValue << 8) | abBytes[i];
    }
    return dwValue;
}

void AppendSimBigEndian32(std::vector<uint8_t>& abOut, uint32_t dwValue) {
    for (int nShift = 24; nShift >= 0; nShift -= 8) {
        abOut.push_back(static_cast<uint8_t>(dwValue >> nShift));
    }
}

void CSimFrameReader::Append(std::span<const uint8_t> abBytes) {
    m_abPending.insert(m_abPending.end(), abBytes.begin(), abBytes.end());
}

void CSimFrameReader::DropFront(size_t nCount) {
    nCount = std::min(nCount, m_abPending.size());
    m_abPending.erase(m_abPending.begin(), m_abPending.begin() + static_cast<std::ptrdiff_t>(nCount));
    m_nNoise += nCount;
}

std::optional<SimFrame> CSimFrameReader::Next() {
    for (;;) {
        const auto itStx = std::find(m_abPending.begin(), m_abPending.end(), SIM_STX);
        DropFront(static_cast<size_t>(itStx - m_abPending.begin()));
        if (m_abPending.size() < 2) {
            return std::nullopt;
        }
        const uint8_t bClass = m_abPending[1];
        if (ShapeOf(bClass, 0) == FrameShape::UnknownClass) {
            DropFront(1);
            continue;
        }
        if (m_abPending.size() < 4) {
            return std::nullopt;
        }
        const uint8_t bType = m_abPending[2];
        FrameShape shape = ShapeOf(bClass, bType);
        if (shape == FrameShape::UnknownType) {
            shape = m_abPending[3] == SIM_ETX ? FrameShape::NoData : FrameShape::WithLen;
        }
        size_t nLength = 4;
        if (shape == FrameShape::NoData) {
            if (m_abPending[3] != SIM_ETX) {
                DropFront(1);
                continue;
            }
        } else {
            nLength = static_cast<size_t>(m_abPending[3]) + 5;
            if (m_abPending.size() < nLength) {
                return std::nullopt;
            }
            if (m_abPending[nLength - 1] != SIM_ETX) {
                DropFront(1);
                continue;
            }
        }
        SimFrame frame;
        frame.bClass = bClass;
        frame.bType = bType;
        if (shape == FrameShape::WithLen) {
            frame.abData.assign(m_abPending.begin() + 4, m_abPending.begin() + static_cast<std::ptrdiff_t>(nLength - 1));
        }
        m_abPending.erase(m_abPending.begin(), m_abPending.begin() + static_cast<std::ptrdiff_t>(nLength));
        return frame;
    }
}

bool CSimFrameReader::HasPartialFrame() const { return !m_abPending.empty() && m_abPending.front() == SIM_STX; }

void CSimFrameReader::DropPartialFrame() {
    if (HasPartialFrame()) {
        DropFront(1);
    }
}
