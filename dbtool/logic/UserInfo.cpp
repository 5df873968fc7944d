#include "dbtool/logic/UserInfo.h"

#include <filesystem>

#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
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

    ListDestinationHistory();

    m_astrBaudItems = BaudItemsOf(ModelOfSystemType(SystemNumbering::Database, nSystemType));
    m_nBaudSelection = kOpeningBaudPosition;
    m_bResetChecked = ReadProfileInt(kProfResetCheck) == 1;
}

std::optional<std::string> CUserInfoModel::OnNext(UserInfoEntries entries) {
    TakeEntries(entries);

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
    StoreInSession(0);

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
