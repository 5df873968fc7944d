#include "dbtool/logic/DbFrontEnd.h"

#include "dbtool/logic/DialogCaptions.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "ui/logic/ModelNames.h"

const ToolFrontEnd kDbFrontEnd{
    .szProgressCaption = kProgressInfoCaption,
    .szMonitorCaption = kMonitorCaption,
    .szAgainCaption = kAgainCaption,
    .szQuitConfirmCaption = kQuitConfirmCaption,
    .szAccessWordCaption = kAccessWordCaption,
    .szMonitorTitleLine = "                     Monitor dialog ",
    .szAgainFinishedText = "Database up/download has been finished !",
    .szAgainQuestionText = "Do you want to up/download another DB?",
    .bAgainCloseGreyed = true,
    .szUserAbortText = "ERROR : User has aborted database up/download !",
    .szServiceRejectedText = "ERROR : Remote system rejected DB Up/Downloading !",
    .pfnResetSessionInfo = ResetDbSessionInfo,
    .bFileLabelByDirection = true,
    .szUsbDestinationLabel = "USB",
    .bRefreshStatus = true,
    .bStartEventAfterSession = true,
    .pModemTraits = &kDbToolModemTraits,
};

void ResetDbSessionInfo() {
    const int nRow = ReadProfileInt(kProfDBRange);
    uint32_t dwAddress = 0;
    uint32_t dwSize = 0;
    if (CDbFileHeader::GetBlockAddress(nRow, dwAddress, 0) && CDbFileHeader::GetBlockSize(nRow, dwSize, 0)) {
        MonitorPrintf("DB Address = 0x%X, DB Size = 0x%X", dwAddress, dwSize);
    } else {
        // The labels must not show the previous job's values: reset them all the same.
        WriteTraceLine(kInvalidRangeTraceText);
        dwSize = 0;
    }
    if (const std::optional<std::string> strName =
            ModelNameOf(SystemNumbering::Database, ReadProfileInt(kProfSystemType))) {
        g_strSystemName.Set(*strName);
    }
    g_strVersion.Set("Unknown");
    g_strStatus.Set("BEGINNING");
    g_nRetryCount.store(0);
    g_dwCurrentBytes.store(0);
    g_dwTotalBytes.store(dwSize);
    g_bTransferSuccess.store(false);
}
