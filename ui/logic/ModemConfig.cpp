#include "ui/logic/ModemConfig.h"

#include "platform/ProfileKeys.h"

bool CModemConfigModel::OnInitDialog() {
    m_modems.clear();
    m_nInitialSelection = -1;
    std::optional<std::vector<ModemDevice>> modems = ReadModemDevices();
    if (!modems) {
        return false;
    }
    m_modems = std::move(*modems);
    if (m_modems.empty()) {
        WriteProfileInt(kProfModem, -1);
        return true;
    }
    const int nStored = ReadProfileInt(kProfModem);
    m_nInitialSelection = 0;
    if (nStored == -1) {
        WriteProfileInt(kProfModem, -1);
        return true;
    }
    for (size_t i = 0; i < m_modems.size(); ++i) {
        if (m_modems[i].nId == nStored) {
            m_nInitialSelection = static_cast<int>(i);
        }
    }
    return true;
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
