#include "upgrade/logic/UpgradeFrontEnd.h"

#include "links/JobState.h"
#include "platform/ProfileKeys.h"
#include "ui/logic/ModelNames.h"
#include "ui/logic/SharedCaptions.h"

// The monitor and the quit confirmation carry the captions they have in the database tool.
const ToolFrontEnd kUpgradeFrontEnd{
    .szProgressCaption = " Progress & Information - Upgrade TKX Series System",
    .szMonitorCaption = kMonitorCaption,
    .szAgainCaption = "Again - Upgrade TKX Series System",
    .szQuitConfirmCaption = kQuitConfirmCaption,
    .szAccessWordCaption = " Access Word - Upgrade TKX Series System",
    .szMonitorTitleLine = "                   Upgrade monitor ver 1.0",
    .szAgainFinishedText = "SW Transferring has been finished !",
    .szAgainQuestionText = "Do you want to upgrade another system ?",
    .bAgainCloseGreyed = false,
    .szUserAbortText = "ERROR : User has aborted software upgrade !",
    .szServiceRejectedText = "ERROR : Remote system rejected SW Upgrade !",
    .pfnResetSessionInfo = ResetUpgradeSessionInfo,
    .bFileLabelByDirection = false,
    .szUsbDestinationLabel = "USB Connection.",
    .bRefreshStatus = false,
    .bStartEventAfterSession = false,
    .pModemTraits = &kUpgradeToolModemTraits,
};

std::string WaitMessageFor(const std::string& strVersion) {
    if (strVersion.starts_with("QV")) {
        return "KQX SW가 성공적으로 전송되었습니다. 이제, TKX시스템은 업그레이드되고 있습니다. 자동적으로 RESET될 "
               "때까지 절대로 TKX시스템을 reset하지 마십시오.";
    }
    return "KQX S/W was successfully transferred. Now, the TKX is upgrading itself. Never reset the TKX system until "
           "it will be automatically reset.";
}

void ResetUpgradeSessionInfo() {
    if (const std::optional<std::string> strName =
            ModelNameOf(SystemNumbering::Upgrade, ReadProfileInt(kProfSystemType))) {
        g_strSystemName.Set(*strName);
    }
    g_strVersion.Set("Unknown");
    g_strStatus.Set("BEGINNING");
    g_dwCurrentBytes.store(0);
    g_nRetryCount.store(0);
    g_dwTotalBytes.store(g_dwProgressTotal.load());
    g_bTransferSuccess.store(false);
}
