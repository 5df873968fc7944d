#include "dbtool/logic/UserInfo.h"

#include <filesystem>

#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "ui/logic/DestinationHistory.h"
#include "ui/logic/FileField.h"
#include "ui/logic/ModelNames.h"
#include "ui/logic/WizardLoop.h"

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
    if (const std::optional<std::string> strName = ModelNameOf(SystemNumbering::Database, nSystemType)) {
        m_strSystemName = *strName;
    }
    m_nDBRange = ReadProfileInt(kProfDBRange);

    m_strDestinationLabel.clear();
    m_enables = UserInfoEnables{};
    if (const std::optional<UserInfoLinkForm> form = UserInfoLinkFormOf(m_nConnectionType)) {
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

    m_astrBaudItems = BaudItemsOf(ModelOfSystemType(SystemNumbering::Database, nSystemType));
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
    } else if (IsUnnamedFile(m_strFileName, kProfDBFileName.szDefault)) {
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
