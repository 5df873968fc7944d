#include "upgrade/session/UpgradeNegotiation.h"

#include "links/Frames.h"
#include "links/Model.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "links/SystemChecks.h"
#include "platform/FrontEnd.h"
#include "platform/ToolTraits.h"
#include "upgrade/session/UpgradeSteps.h"

namespace {

uint8_t UpgradeServiceCode() { return SVC_UPGRADE; }

// The user answers the module question; Cancel ends the negotiation.
bool ConfirmModule() {
    MessageBoxRequest request;
    request.strText = kModuleWarningText;
    request.strCaption = GetToolTraits().szAppTitle;
    request.nStyle = MB_OKCANCEL;
    return GetFrontEnd().AskMessageBox(request) == IDOK;
}

bool ApplyUpgradeVersion(CPacketLink& link, const std::string& strVersion) {
    if (link.Traits().bModuleWarning && NeedsModuleWarning(strVersion) && !ConfirmModule()) {
        return false;
    }
    return UpgradeModelFits(strVersion);
}

bool SendUpgradeStartReq(CPacketLink& link) { return SendStartReq(link, SVC_UPGRADE); }

bool WaitStartAckAnswer(CPacketLink& link, bool& bAck) {
    bAck = WaitStartAck(link);
    return bAck;
}

bool SendBootChecksumInf(CPacketLink& link) {
    return link.SendFrame(BuildChecksumInf(SVC_UPGRADE, CHECKSUM_ID_BOOT, 0));
}

// The boot ROM's answer comes in one read on every link.
bool WaitBootChecksumAck(CPacketLink& link, bool& bAck) { return WaitChecksumAnswer(link, false, bAck); }

constexpr NegoExchange kUpgradeTail[] = {
    {
        .pfnSend = SendUpgradeStartReq,
        .szSent = ".Start was requested",
        .pfnWait = WaitStartAckAnswer,
        .szAck = " : Ready to start",
        .szNack = nullptr,
    },
    {
        .pfnSend = SendBootChecksumInf,
        .szSent = ".Checking Boot ROM Checksum",
        .pfnWait = WaitBootChecksumAck,
        .szAck = " : Boot ROM confirmed",
        .szNack = " : Boot ROM-confirming fail",
    },
};

}  // namespace

const NegotiationTool kUpgradeNegotiation{
    .pfnServiceCode = UpgradeServiceCode,
    .pfnApplyVersion = ApplyUpgradeVersion,
    .tail = kUpgradeTail,
};

bool UpgradeModelFits(const std::string& strVersion) {
    if (const std::optional<std::string> mismatch = CheckSystemModel(ProfileModel(), strVersion)) {
        ShowMismatch(*mismatch);
        return false;
    }
    return true;
}

bool NeedsModuleWarning(const std::string& strVersion) {
    if (strVersion.size() < 10) {
        return false;
    }
    return strVersion[2] == '9' && (strVersion[6] == '2' || strVersion[6] == 'B') &&
           static_cast<signed char>(strVersion[9]) < 'G';
}
