#include "dbtool/logic/UserInfo.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "dbtool/logic/DestinationHistory.h"
#include "dbtool/logic/ModelNames.h"
#include "dbtool/logic/WizardLoop.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"

namespace {

inline constexpr size_t kAdminPasswordLength = 4;

// Overwrites a secret before it is dropped.
void WipeText(std::string& strText) {
    std::fill(strText.begin(), strText.end(), '\0');
    strText.clear();
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct LinkForm {
    const char* szDestinationLabel;
    UserInfoEnables enables;
};

// The destination label and the enabled controls of each link.
std::optional<LinkForm> LinkFormOf(int nConnectionType) {
    switch (nConnectionType) {
        case CONN_ISDN:
            return LinkForm{"ISDN Dial No. :", {true, false, false, true, false, true}};
        case CONN_TCP:
            return LinkForm{"IP Address :", {true, false, false, false, false, true}};
        case CONN_SERIAL:
            return LinkForm{"Destination No. :", {false, true, true, false, false, true}};
        case CONN_MODEM:
            return LinkForm{"Dial No. :", {true, false, false, false, false, true}};
        case CONN_USB:
            return LinkForm{"", {false, false, false, false, false, true}};
        default:
            return std::nullopt;
    }
}

}  // namespace

bool IsValidAdminPassword(const std::string& strPassword) {
    if (strPassword.empty()) {
        return true;
    }
    return strPassword.size() == kAdminPasswordLength &&
           std::all_of(strPassword.begin(), strPassword.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte > 0 && byte < 0x80;
           });
}

AdminPassword AdminPasswordBytes(const std::string& strPassword) {
    AdminPassword abPassword{};
    if (strPassword.size() == kAdminPasswordLength) {
        std::copy(strPassword.begin(), strPassword.end(), abPassword.begin());
    }
    return abPassword;
}

std::string WithDefaultExtension(const std::string& strPath) {
    const std::filesystem::path path(strPath);
    std::error_code error;
    if (strPath.empty() || path.has_extension() || std::filesystem::exists(path, error)) {
        return strPath;
    }
    return strPath + kDefaultExtension;
}

void CUserInfoModel::OnInitDialog() {
    const int nUpDownSelect = ReadProfileInt(kProfUpDownSelect);
    if (nUpDownSelect == 0) {
        m_strFileLabel = kUploadFileLabel;
    } else if (nUpDownSelect == 1) {
        m_strFileLabel = kDownloadFileLabel;
    }
    m_nConnectionType = ReadProfileInt(kProfConnectionType, CONN_SERIAL);
    m_nPortIndex = ReadProfileInt(kProfPortNumber);
    m_strFileName = ReadProfileString(kProfDBFileName);
    const int nSystemType = ReadProfileInt(kProfSystemType);
    if (const std::optional<std::string> strName = ModelNameOf(nSystemType)) {
        m_strSystemName = *strName;
    }
    m_nDBRange = ReadProfileInt(kProfDBRange);

    m_strDestinationLabel.clear();
    m_enables = UserInfoEnables{};
    if (const std::optional<LinkForm> form = LinkFormOf(m_nConnectionType)) {
        m_strDestinationLabel = form->szDestinationLabel;
        m_enables = form->enables;
    }
    WipeText(m_strAdminPassword);
    m_enables.bResetCheck = nUpDownSelect != 1;

    m_astrHistoryItems.clear();
    m_nHistorySelection = -1;
    if (const char* szSection = HistorySectionOf(m_nConnectionType)) {
        HistoryListing listing = ReadHistoryListing(szSection);
        m_astrHistoryItems = std::move(listing.astrItems);
        m_nHistorySelection = listing.nSelection;
        if (m_nHistorySelection >= 0) {
            m_strDestination = m_astrHistoryItems[m_nHistorySelection];
        }
    }

    m_astrBaudItems = {"1200", "2400", "4800", "9600", "19200"};
    if (nSystemType == SYS_TKX900 || nSystemType == SYS_TKX900EXP) {
        m_astrBaudItems.push_back("38400");
    }
    m_nBaudSelection = kOpeningBaudPosition;
    m_bResetChecked = ReadProfileInt(kProfResetCheck) == 1;
}

std::optional<std::string> CUserInfoModel::OnNext(UserInfoEntries entries) {
    m_strFileName = std::move(entries.strFileName);
    m_strSystemName = std::move(entries.strSystemName);
    m_strAdminPassword = std::move(entries.strAdminPassword);
    WipeText(entries.strAdminPassword);
    m_strDestination = std::move(entries.strDestination);
    m_nPortIndex = entries.nPortIndex;
    m_nBaudIndex = entries.nBaudIndex;

    std::optional<std::string> refusal;
    if (m_strSystemName.empty()) {
        refusal = kNoSystemNameText;
    } else if (m_strFileName.empty() || EqualsIgnoringCase(m_strFileName, kProfDBFileName.szDefault)) {
        refusal = kNoFileNameText;
    } else if (!IsValidAdminPassword(m_strAdminPassword)) {
        refusal = kPasswordLengthText;
    }
    if (refusal) {
        WipeText(m_strAdminPassword);
        return refusal;
    }

    StoreSessionGlobals(entries.bResetChecked);
    g_nWizardStep.store(STEP_PROGRESS);
    return std::nullopt;
}

void CUserInfoModel::StoreSessionGlobals(bool bResetChecked) {
    g_strDBFileName.Set(m_strFileName);
    g_strDestination.Set(m_strDestination);
    g_strSystemName.Set(m_strSystemName);
    g_nBaudIndex.store(m_nBaudIndex);
    g_nPortIndex.store(m_nPortIndex);
    g_dwProgressTotal.store(0);
    g_abAdminPassword.Set(AdminPasswordBytes(m_strAdminPassword));
    WipeText(m_strAdminPassword);

    if (const char* szSection = HistorySectionOf(m_nConnectionType)) {
        StoreDestinationHistory(szSection, m_strDestination);
    }

    WriteProfileString(kProfDBFileName, m_strFileName);
    WriteProfileString(kProfSystemName, m_strSystemName);
    WriteProfileInt(kProfDBRange, m_nDBRange);
    WriteProfileInt(kProfPortNumber, m_nPortIndex);
    WriteProfileInt(kProfBaudRate, m_nBaudIndex);
    const int nResetCheck = bResetChecked ? 1 : 0;
    g_nResetCheck.store(nResetCheck);
    WriteProfileInt(kProfResetCheck, nResetCheck);
}

void CUserInfoModel::OnCancel() { g_nWizardStep.store(STEP_EXIT); }
