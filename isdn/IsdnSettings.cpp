#include "isdn/IsdnSettings.h"

const IsdnToolTraits kDbIsdnTraits = {
    .apszProgramStatus = {"Beginning", "Connecting", "Negotiating", "DB Information", "BootChecksum", "FirstFile",
                          "TotalChecksum", "Restart", "FlashUp", "Terminate_ServiceTerminate", "Exit"},
    .szSystemName = "TKX-900",
    .szSettingsCaption = " ISDN Settings - DataPorter TKX Series System",
    .szWarningCaption = "DataPorterTKX",
    .szStartingLine = "\r\n  Now, starting up/downloading ...",
    .szStartStateWord = "SERVICE_START_REQ",
    .szDataBanner = "\n DB Up/downloading initiated \n",
    .szCompletedFormat = "\n\nDB Up/Downloading completed : %s\n\n",
    .szStartTimeFormat = "\n Up/Down Start time is %s",
    .szTotalTimeText = "\n Total transferring time is ",
    .szSucceededLine = "\n DB Up/Downloading  succeeded \n",
    .bTraceFilePosition = true,
};

const IsdnToolTraits kUpgradeIsdnTraits = {
    .apszProgramStatus = {"Beginning", "Connecting", "Negotiating", "BootChecksum", "FirstFile", "TotalChecksum",
                          "Restart", "Terminate", "Exit", nullptr, nullptr},
    .szSystemName = "TKX-900/900E",
    .szSettingsCaption = " ISDN Settings - Upgrade TKX Series System",
    .szWarningCaption = "UpgradeTKX",
    .szStartingLine = "\r\n  Now, starting upgrade ...",
    .szStartStateWord = "SERVICE_START",
    .szDataBanner = "\n Remote S/W Upgrade initiated \n",
    .szCompletedFormat = "\n\nFile Upgrade completed : %s\n\n",
    .szStartTimeFormat = "\n Upgrade Start time is %s",
    .szTotalTimeText = "\n Total upgrade time is ",
    .szSucceededLine = "\n Remote S/W Upgrade succeeded \n",
    .bTraceFilePosition = false,
};

IsdnSettings BuiltInIsdnSettings(const IsdnToolTraits& traits) {
    IsdnSettings settings{};
    for (int i = 0; i < kMaxProgramStates; ++i) {
        settings.pszProgramStatus[i] = traits.apszProgramStatus[i];
    }
    settings.pszSystemName = traits.szSystemName;
    settings.nTraceLevel = 2;
    settings.nRetryLineConnection = 3;
    settings.nRetryNegotiation = 3;
    settings.nRetryChecksum = 3;
    settings.nRetryDataTransfer = 3;
    settings.nRetryLineDisconnection = 1;
    settings.nRetryOthers = 6;
    settings.nWaitLineConnection = 10;
    settings.nWaitNegotiation = 5;
    settings.nWaitChecksum = 20;
    settings.nWaitDataTransfer = 5;
    settings.nWaitLineDisconnection = 5;
    settings.nWaitOthers = 5;
    return settings;
}

namespace {
const IsdnToolTraits* g_pIsdnToolTraits = &kDbIsdnTraits;
}

IsdnSettings g_IsdnSettings = BuiltInIsdnSettings(kDbIsdnTraits);

const IsdnToolTraits& GetIsdnToolTraits() { return *g_pIsdnToolTraits; }

void SetIsdnToolTraits(const IsdnToolTraits& traits) {
    g_pIsdnToolTraits = &traits;
    g_IsdnSettings = BuiltInIsdnSettings(traits);
}

bool g_bCapiTrace = false;
bool g_bVerbose = false;

void SetTraceSwitches(int nTraceLevel) {
    g_bCapiTrace = nTraceLevel == 0;
    g_bVerbose = nTraceLevel != 2;
}
