#include "ui/logic/ModemConfig.h"

#include "links/Modem.h"
#include "platform/ProfileKeys.h"

void CModemConfigModel::OnInitDialog() {
    m_modems = ReadModemList();
    m_nInitialSelection = -1;
    if (m_modems.empty()) {
        WriteProfileInt(kProfModem, -1);
        return;
    }
    const int nStored = ReadProfileInt(kProfModem);
    m_nInitialSelection = 0;
    if (nStored == -1) {
        WriteProfileInt(kProfModem, -1);
        return;
    }
    for (size_t i = 0; i < m_modems.size(); ++i) {
        if (m_modems[i].nId == nStored) {
            m_nInitialSelection = static_cast<int>(i);
        }
    }
}

void CModemConfigModel::OnOK(int nSelection) {
    if (nSelection >= 0 && nSelection < static_cast<int>(m_modems.size())) {
        WriteProfileInt(kProfModem, m_modems[static_cast<size_t>(nSelection)].nId);
    } else if (ReadProfileInt(kProfModem) == -1) {
        WriteProfileInt(kProfModem, -1);
    }
}

std::optional<ModemDevice> CModemConfigModel::PropertiesOf(int nSelection) const {
    if (nSelection < 0 || nSelection >= static_cast<int>(m_modems.size())) {
        return std::nullopt;
    }
    return m_modems[static_cast<size_t>(nSelection)];
}

bool CModemConfigModel::SetDevicePath(int nSelection, const std::string& strPath) {
    const std::optional<ModemDevice> modem = PropertiesOf(nSelection);
    if (!modem || !WriteModemDevicePath(modem->nId, strPath)) {
        return false;
    }
    m_modems[static_cast<size_t>(nSelection)].strPath = strPath;
    return true;
}
