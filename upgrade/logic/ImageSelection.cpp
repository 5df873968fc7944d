#include "upgrade/logic/ImageSelection.h"

#include "links/Model.h"
#include "links/Numbering.h"
#include "ui/logic/AdminPassword.h"
#include "ui/logic/FileField.h"
#include "ui/logic/ModelNames.h"
#include "ui/logic/WizardLoop.h"
#include "upgrade/logic/ImageChecks.h"

namespace {

std::optional<Model> StoredModel() {
    return ModelOfSystemType(SystemNumbering::Upgrade, ReadProfileInt(kProfSystemType));
}

}  // namespace

void CImageSelectionModel::OnInitDialog() {
    m_nConnectionType = ReadProfileInt(kProfConnectionType);
    m_nPortIndex = ReadProfileInt(kProfPortNumber);
    m_nBaudIndex = ReadProfileInt(kProfBaudRate);
    m_strFileName = ReadProfileString(kProfBINFileName);
    m_strDialNumber = ReadProfileString(kProfDialNumber);
    const std::optional<Model> model = StoredModel();
    if (model) {
        m_strSystemName = ModelName(*model);
    }

    m_strDestinationLabel.clear();
    if (const std::optional<UserInfoLinkForm> form = UserInfoLinkFormOf(m_nConnectionType)) {
        m_enables = form->enables;
        m_strDestinationLabel = form->szDestinationLabel;
        if (m_nConnectionType == CONN_SERIAL) {
            m_strDestinationLabel = "Serial Port No. :";
        } else if (m_nConnectionType == CONN_USB) {
            m_strDestinationLabel = "USB Connection...";
        }
    }
    m_enables.bResetCheck = false;  // the upgrade form has no reset box
    WipeText(m_strAdminPassword);

    ListDestinationHistory();

    m_astrBaudItems = BaudItemsOf(model);
    m_nBaudSelection = kOpeningBaudPosition;
}

std::optional<std::string> CImageSelectionModel::OnNext(ImageSelectionEntries entries) {
    TakeEntries(entries);

    uint32_t dwImageLength = 0;
    if (std::optional<std::string> strRefusal = CheckEntries(dwImageLength)) {
        WipeText(m_strAdminPassword);
        return strRefusal;
    }
    StoreInSession(dwImageLength);
    WriteProfileString(kProfBINFileName, m_strFileName);
    WriteProfileString(kProfDialNumber, m_strDialNumber);
    WriteProfileString(kProfSystemName, m_strSystemName);
    WriteProfileInt(kProfPortNumber, m_nPortIndex);
    WriteProfileInt(kProfBaudRate, m_nBaudIndex);
    g_nWizardStep.store(STEP_PROGRESS);
    return std::nullopt;
}

std::optional<std::string> CImageSelectionModel::CheckEntries(uint32_t& dwImageLength) const {
    if (m_strSystemName.empty()) {
        return kNoSystemNameText;
    }
    if (IsUnnamedFile(m_strFileName, kProfBINFileName.szDefault)) {
        return kNoFileNameText;
    }
    if (const std::optional<Model> model = StoredModel()) {
        if (!ImageNameFitsModel(ImageBaseName(m_strFileName), *model)) {
            return WrongModelImageText(*model);
        }
    }
    // A file whose tag cannot be read is refused too: the tag is what tells an image at all.
    const ImageFileFacts facts = InspectImageFile(m_strFileName);
    if (facts.check == ImageFileCheck::NotAnImage) {
        return kNotAnImageText;
    }
    if (!IsValidAdminPassword(m_strAdminPassword)) {
        return kPasswordLengthText;
    }
    if (facts.check != ImageFileCheck::Ok) {
        return kImageFileErrorText;
    }
    dwImageLength = facts.dwLength;
    return std::nullopt;
}

void CImageSelectionModel::OnCancel() { g_nWizardStep.store(STEP_EXIT); }
