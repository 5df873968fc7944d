#include "upgrade/session/IsdnUpgradeReplies.h"

#include <array>
#include <cstdio>

#include "isdn/IsdnFiles.h"
#include "isdn/IsdnSettings.h"
#include "links/Numbering.h"

namespace {

struct KindNumber {
    ReplyKind kind;
    int nNumber;
};

// The database tool's kinds that the upgrade uses, with the upgrade's numbers; meanings, settings
// and resend rules stay the database tool's (the resend kinds are thus 9-14, 17 and 19). The
// upgrade has no DATABASE_INF, DATABASE_RES, receiving direction or service end.
constexpr KindNumber kUpgradeNumbers[] = {
    {WAIT_LISTEN_CONF, 0},       {WAIT_B3_CONNECTED, 1},      {WAIT_NEGO_START, 2},
    {WAIT_SERVICE_REQ_CONF, 3},  {WAIT_VERSION_REQ_CONF, 4},  {WAIT_START_REQ_CONF, 5},
    {WAIT_CHECKSUM_INF_CONF, 6}, {WAIT_RESTART_REQ_CONF, 7},  {WAIT_DATA_PC_CONF, 8},
    {WAIT_SERVICE_ACK, 9},       {WAIT_VERSION_INF, 10},      {WAIT_START_ACK, 11},
    {WAIT_CHECKSUM_ACK, 12},     {WAIT_RESTART_ACK, 13},      {WAIT_DATA_ACK, 14},
    {WAIT_PASSWORD_REQ_CONF, 16}, {WAIT_PASSWORD_ACK, 17},    {WAIT_FLASH_UP_REQ_CONF, 18},
    {WAIT_FLASH_UP_ACK, 19},
};

std::array<ReplyKindRow, std::size(kUpgradeNumbers)> MakeUpgradeRows() {
    std::array<ReplyKindRow, std::size(kUpgradeNumbers)> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
        for (const ReplyKindRow& row : kDbReplyKinds) {
            if (row.nKind == kUpgradeNumbers[i].kind) {
                rows[i] = row;
                rows[i].nNumber = kUpgradeNumbers[i].nNumber;
            }
        }
    }
    return rows;
}

}  // namespace

std::span<const ReplyKindRow> UpgradeReplyKinds() {
    static const std::array<ReplyKindRow, std::size(kUpgradeNumbers)> rows = MakeUpgradeRows();
    return rows;
}

void CIsdnUpgradeHooks::ClassifyPacket() { ISDN_ClassifyUpgradePacket(); }

void CIsdnUpgradeHooks::WritePacketLogBytes(const uint8_t* pData, size_t nLength) {
    if (g_pPacketLog == nullptr) {
        return;
    }
    for (size_t i = 0; i < nLength; ++i) {
        std::fprintf(g_pPacketLog, "%02x", pData[i]);
    }
    std::fputc('\n', g_pPacketLog);
    std::fflush(g_pPacketLog);
}

void SelectUpgradeIsdn() {
    static CIsdnUpgradeHooks upgradeHooks;
    if (&GetIsdnToolTraits() != &kUpgradeIsdnTraits) {
        SetIsdnToolTraits(kUpgradeIsdnTraits);
    }
    SetReplyKindTable(UpgradeReplyKinds());
    SetIsdnHooks(&upgradeHooks);
    g_bySessionService = SVC_UPGRADE;
}
