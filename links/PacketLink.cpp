#include "links/PacketLink.h"

#include "links/Frames.h"
#include "links/JobState.h"
#include "links/StatusLog.h"

namespace {

// Reads one frame and tells whether it is the awaited packet with at least nMinLength bytes.
bool WaitFor(CPacketLink& link, uint8_t byClass, uint8_t byType, int nMinLength, uint8_t* pFrame, int& nLength) {
    nLength = link.ReadPacket(pFrame, kPacketBufferSize);
    return nLength >= nMinLength && IsPacket(pFrame, byClass, byType);
}

// A wait whose reply is positive or negative.
bool WaitForAnswer(CPacketLink& link, uint8_t byAckType, uint8_t byNackType, int nMinLength, bool& bAck) {
    uint8_t abFrame[kPacketBufferSize];
    const int nLength = link.ReadPacket(abFrame, kPacketBufferSize);
    return IsAnswer(abFrame, nLength, CLASS_NEGO, byAckType, byNackType, nMinLength, bAck);
}

bool WaitFor(CPacketLink& link, uint8_t byType, int nMinLength) {
    uint8_t abFrame[kPacketBufferSize];
    int nLength = 0;
    return WaitFor(link, CLASS_NEGO, byType, nMinLength, abFrame, nLength);
}

}  // namespace

bool SendPasswordReq(CPacketLink& link) { return link.SendFrame(BuildPasswordReq(g_abAdminPassword.Get())); }

bool SendServiceReq(CPacketLink& link, uint8_t byService) { return link.SendFrame(BuildServiceReq(byService)); }

bool SendVersionReq(CPacketLink& link) { return link.SendFrame(BuildVersionReq()); }

bool SendDatabaseInf(CPacketLink& link, uint32_t dwBlockAddress, uint32_t dwBlockSize) {
    return link.SendFrame(BuildDatabaseInf(dwBlockAddress, dwBlockSize));
}

bool SendStartReq(CPacketLink& link, uint8_t byService) { return link.SendFrame(BuildStartReq(byService)); }

bool SendServiceEndInf(CPacketLink& link, uint8_t byService, bool bRestart) {
    return link.SendFrame(BuildServiceEndInf(byService, bRestart));
}

bool WaitNegoStart(CPacketLink& link) { return WaitFor(link, TYPE_NEGO_START, kFrameSizeNoData); }

bool WaitPasswordAck(CPacketLink& link, bool& bAck) {
    return WaitForAnswer(link, TYPE_PASSWORD_ACK, TYPE_PASSWORD_NACK, kFrameSizeNoData, bAck);
}

bool WaitServiceAck(CPacketLink& link, bool& bAck) {
    return WaitForAnswer(link, TYPE_SERVICE_ACK, TYPE_SERVICE_NACK, kFrameMinOneByte, bAck);
}

bool WaitVersionInf(CPacketLink& link, std::string& strVersion) {
    uint8_t abFrame[kPacketBufferSize];
    int nLength = 0;
    if (!WaitFor(link, CLASS_NEGO, TYPE_VERSION_INF, kFrameMinOneByte, abFrame, nLength)) {
        return false;
    }
    int nTextLength = 0;
    return CopyVersionText(abFrame, nLength, nTextLength, strVersion);
}

bool WaitDatabaseRes(CPacketLink& link) { return WaitFor(link, TYPE_DATABASE_RES, kFrameMinDatabaseRes); }

bool WaitStartAck(CPacketLink& link) { return WaitFor(link, TYPE_START_ACK, kFrameMinOneByte); }

bool IsAnswer(const uint8_t* pFrame, int nLength, uint8_t byClass, uint8_t byAckType, uint8_t byNackType,
              int nMinLength, bool& bAck) {
    if (nLength < nMinLength || nLength < kFrameSizeNoData) {
        return false;
    }
    if (IsPacket(pFrame, byClass, byAckType)) {
        bAck = true;
        return true;
    }
    if (IsPacket(pFrame, byClass, byNackType)) {
        bAck = false;
        return true;
    }
    return false;
}

bool CheckLinkLost(CPacketLink& link) {
    if (!link.IsLinkLost()) {
        return false;
    }
    if (link.Traits().szLinkLost != nullptr) {
        MonitorPrint(link.Traits().szLinkLost);
    }
    return true;
}
