#include "upgrade/logic/UpgradeConnectionType.h"

#include <array>

#include "links/JobState.h"
#include "links/Model.h"
#include "platform/ProfileKeys.h"
#include "ui/logic/LinkChoice.h"
#include "ui/logic/WizardLoop.h"

std::string ConnectionHintOf(int nConnectionType) {
    static constexpr std::array<const char*, 5> kHints = {
        "You Selected ISDN Connection \n"
        "Your PC must have ISDN card.\n"
        " Or, you can't progress this work",
        "You Selected FTP Connection \n"
        "Your PC must have LAN card. \n"
        " Or, you can't progress this work",
        "You Selected Serial Connection.  \n"
        "Your PC must have free COM port. \n"
        " Or, you can't progress this work. \n",
        "You Selected MODEM Connection.  \n"
        "Your PC must have a MODEM.\n"
        " Or, you can't progress this work.\n",
        "You Selected USB Connection.  \n"
        "Your PC must have a USB.\n"
        " Or, you can't progress this work.\n",
    };
    if (nConnectionType < 0 || nConnectionType >= static_cast<int>(kHints.size())) {
        return "";
    }
    return kHints[static_cast<size_t>(nConnectionType)];
}

void CUpgradeConnectionTypeModel::OnInitDialog() {
    const int nStored = ReadProfileInt(kProfConnectionType);
    OnClick((nStored >= 0 && nStored < static_cast<int>(kLinkLabels.size())) ? nStored : 0);
}

void CUpgradeConnectionTypeModel::OnClick(int nConnectionType) {
    m_nConnectionType = nConnectionType;
    m_strInfo = ConnectionHintOf(nConnectionType);
}

std::optional<std::string> CUpgradeConnectionTypeModel::OnOK() {
    const std::optional<Model> model = ModelOfSystemType(SystemNumbering::Upgrade, ReadProfileInt(kProfSystemType));
    if (std::optional<std::string> strRefusal = LinkRefusalOf(model, m_nConnectionType)) {
        return strRefusal;
    }
    WriteProfileInt(kProfConnectionType, m_nConnectionType);
    g_nWizardStep.store(STEP_USER_INFO);
    return std::nullopt;
}

void CUpgradeConnectionTypeModel::OnCancel() { g_nWizardStep.store(STEP_EXIT); }
