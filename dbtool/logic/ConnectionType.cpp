#include "dbtool/logic/ConnectionType.h"

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "ui/logic/WizardLoop.h"

namespace {
int InGroupOrFirst(int nValue, size_t nCount) {
    return (nValue >= 0 && static_cast<size_t>(nValue) < nCount) ? nValue : 0;
}
}  // namespace

void CConnectionTypeModel::OnInitDialog() {
    m_nConnectionType = InGroupOrFirst(ReadProfileInt(kProfConnectionType), kLinkLabels.size());
    m_nUpDownSelect = InGroupOrFirst(ReadProfileInt(kProfUpDownSelect), kDirectionLabels.size());
}

std::optional<std::string> CConnectionTypeModel::OnOK(int nConnectionType, int nUpDownSelect) {
    m_nConnectionType = nConnectionType;
    m_nUpDownSelect = nUpDownSelect;
    const int nSystemType = ReadProfileInt(kProfSystemType);
    if (std::optional<std::string> strRefusal =
            LinkRefusalOf(ModelOfSystemType(SystemNumbering::Database, nSystemType), m_nConnectionType)) {
        return strRefusal;
    }
    WriteProfileInt(kProfConnectionType, m_nConnectionType);
    WriteProfileInt(kProfUpDownSelect, m_nUpDownSelect);
    g_nWizardStep.store(STEP_USER_INFO);
    return std::nullopt;
}

void CConnectionTypeModel::OnCancel() { g_nWizardStep.store(STEP_EXIT); }
