#include "links/Negotiation.h"

#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Model.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "links/SystemChecks.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"

namespace {

constexpr int kMaxUnansweredWaits = 3;

enum class NegoState {
    WaitNegoStart,
    SendPassword,
    WaitPassword,
    SendService,
    WaitService,
    SendVersion,
    WaitVersion,
    SendTail,
    WaitTail,
    Success,
    Failure,
};

// Download: a fresh header as the whole file. Upload: the file's header and version text must fit
// the system. Runs after "DB Size Type" was written, so the header's layout follows it.
bool PrepareDbFile(const std::string& strVersion, int nSystemType) {
    const std::string strFile = g_strDBFileName.Get();
    CDbFileHeader header(strFile);
    if (g_nUpDownSelect.load() == 1) {
        if (!header.MakeHeader(kDbProductText, strVersion, header.m_dwBaseAddress, header.m_dwMaxDBSize)) {
            MonitorPrint("Fail to make DB header file");
            return false;
        }
        MonitorPrint("Success to make DB header file");
        return true;
    }

    if (!header.IsValidHeader()) {
        MonitorPrint("Selected DB file doesn't have valid header !!");
        return false;
    }
    MonitorPrint("Selected DB file has valid header...");
    // A file whose version text cannot be read is not uploaded unchecked.
    std::string strFileVersion;
    if (!ReadDbFileVersionText(strFile, strFileVersion)) {
        MonitorPrint("Selected DB file can't be read !!");
        return false;
    }
    if (const std::optional<std::string> mismatch = CheckUploadFile(nSystemType, strFileVersion, strVersion)) {
        ShowMismatch(*mismatch);
        return false;
    }
    return true;
}

// The database tool's judgement of the version text: the model check, the two profile values,
// the file; a job that may go starts from its first block.
bool ApplyDbVersion(CPacketLink& link, const std::string& strVersion) {
    const int nSystemType = ReadProfileInt(kProfSystemType);
    if (const std::optional<std::string> mismatch = CheckSystemModel(ProfileModel(), strVersion)) {
        ShowMismatch(*mismatch);
        return false;
    }
    if (const std::optional<int> nVersionType = VersionTypeOf(strVersion)) {
        WriteProfileInt(kProfVersionType, *nVersionType);
    }
    WriteProfileInt(kProfDBSizeType, link.Traits().pfnDbSizeType(strVersion, nSystemType));
    if (!PrepareDbFile(strVersion, nSystemType)) {
        return false;
    }
    m_dwDBSize.store(0);
    g_dwDBFileOffset.store(0);
    g_nBlockNumber.store(0);
    return true;
}

uint8_t DbServiceCode() { return ServiceCodeOf(g_nUpDownSelect.load()); }

// The next state after a wait that got no reply: the request again, or the end after the third.
NegoState Unanswered(int& nUnanswered, NegoState resend) {
    ++nUnanswered;
    return nUnanswered >= kMaxUnansweredWaits ? NegoState::Failure : resend;
}

}  // namespace

// No exchange follows the version.
const NegotiationTool kDbNegotiation{
    .pfnServiceCode = DbServiceCode,
    .pfnApplyVersion = ApplyDbVersion,
    .tail = {},
};

void ShowMismatch(const std::string& strText) {
    MessageBoxRequest request;
    request.strText = strText;
    request.strCaption = GetToolTraits().szAppTitle;
    request.nStyle = MB_OK | MB_ICONHAND;
    GetFrontEnd().AskMessageBox(request);
}

bool Negotiate(CPacketLink& link, const NegotiationTool& tool) {
    const CPacketLinkTraits& traits = link.Traits();
    const uint8_t byService = tool.pfnServiceCode();
    int nUnanswered = 0;
    size_t nTail = 0;  // the exchange of the tail under way
    NegoState state = NegoState::WaitNegoStart;

    for (;;) {
        if (state == NegoState::Success) {
            return true;
        }
        if (state == NegoState::Failure || CheckLinkLost(link)) {
            return false;
        }

        bool bAck = false;
        switch (state) {
            case NegoState::WaitNegoStart:
                if (WaitNegoStart(link)) {
                    nUnanswered = 0;
                    MonitorPrint("Nego_start was received");
                } else {
                    ++nUnanswered;
                    MonitorPrint(traits.szNegoStartMissing);
                    if (traits.bNegoStartRequired) {
                        return false;
                    }
                }
                state = NegoState::SendPassword;
                break;

            case NegoState::SendPassword:
                if (!SendPasswordReq(link)) {
                    return false;
                }
                MonitorPrint("..Password is being confirmed");
                state = NegoState::WaitPassword;
                break;

            case NegoState::WaitPassword:
                if (!WaitPasswordAck(link, bAck)) {
                    state = Unanswered(nUnanswered, NegoState::SendPassword);
                } else if (bAck) {
                    nUnanswered = 0;
                    MonitorPrint(" : Password was confirmed");
                    state = NegoState::SendService;
                } else {
                    MonitorPrint(" : Password-confirming fail!");
                    return false;
                }
                break;

            case NegoState::SendService:
                if (!SendServiceReq(link, byService)) {
                    return false;
                }
                MonitorPrint(traits.szServiceRequested);
                state = NegoState::WaitService;
                break;

            case NegoState::WaitService:
                if (!WaitServiceAck(link, bAck)) {
                    state = Unanswered(nUnanswered, NegoState::SendService);
                } else if (bAck) {
                    nUnanswered = 0;
                    MonitorPrint(traits.szServiceConfirmed);
                    state = NegoState::SendVersion;
                } else {
                    MonitorPrint(" : Service-confirming fail!");
                    return false;
                }
                break;

            case NegoState::SendVersion:
                if (!SendVersionReq(link)) {
                    return false;
                }
                MonitorPrint("..Version is being requested");
                state = NegoState::WaitVersion;
                break;

            case NegoState::WaitVersion: {
                std::string strVersion;
                if (!WaitVersionInf(link, strVersion)) {
                    state = Unanswered(nUnanswered, NegoState::SendVersion);
                } else {
                    nUnanswered = 0;
                    MonitorPrintf(" : Got version [%s]", strVersion.c_str());
                    g_strVersion.Set(strVersion);
                    if (!tool.pfnApplyVersion(link, strVersion)) {
                        state = NegoState::Failure;
                    } else {
                        state = tool.tail.empty() ? NegoState::Success : NegoState::SendTail;
                    }
                }
                break;
            }

            case NegoState::SendTail:
                if (!tool.tail[nTail].pfnSend(link)) {
                    return false;
                }
                MonitorPrint(tool.tail[nTail].szSent);
                state = NegoState::WaitTail;
                break;

            case NegoState::WaitTail: {
                const NegoExchange& exchange = tool.tail[nTail];
                if (!exchange.pfnWait(link, bAck)) {
                    state = Unanswered(nUnanswered, NegoState::SendTail);
                } else if (bAck) {
                    nUnanswered = 0;
                    MonitorPrint(exchange.szAck);
                    state = ++nTail < tool.tail.size() ? NegoState::SendTail : NegoState::Success;
                } else {
                    MonitorPrint(exchange.szNack);
                    return false;
                }
                break;
            }

            case NegoState::Success:
            case NegoState::Failure:
                break;
        }
    }
}
