#include "ui/logic/UserInfoFormModel.h"

#include "links/JobState.h"
#include "ui/logic/AdminPassword.h"
#include "ui/logic/DestinationHistory.h"

void CUserInfoFormModel::ListDestinationHistory() {
    m_astrHistoryItems.clear();
    m_nHistorySelection = -1;
    if (const char* szSection = HistorySectionOf(m_nConnectionType)) {
        HistoryListing listing = ReadHistoryListing(szSection);
        m_astrHistoryItems = std::move(listing.astrItems);
        m_nHistorySelection = listing.nSelection;
        if (m_nHistorySelection >= 0) {
            m_strDestination = m_astrHistoryItems[static_cast<size_t>(m_nHistorySelection)];
        }
    }
}

void CUserInfoFormModel::TakeEntries(UserInfoFormEntries& entries) {
    m_strFileName = std::move(entries.strFileName);
    m_strSystemName = std::move(entries.strSystemName);
    m_strAdminPassword = std::move(entries.strAdminPassword);
    WipeText(entries.strAdminPassword);
    m_strDestination = std::move(entries.strDestination);
    m_nPortIndex = entries.nPortIndex;
    m_nBaudIndex = entries.nBaudIndex;
}

void CUserInfoFormModel::StoreInSession(uint32_t dwProgressTotal) {
    g_strDBFileName.Set(m_strFileName);
    g_strDestination.Set(m_strDestination);
    g_strSystemName.Set(m_strSystemName);
    g_nBaudIndex.store(m_nBaudIndex);
    g_nPortIndex.store(m_nPortIndex);
    g_dwProgressTotal.store(dwProgressTotal);
    g_abAdminPassword.Set(AdminPasswordBytes(m_strAdminPassword));
    WipeText(m_strAdminPassword);

    if (const char* szSection = HistorySectionOf(m_nConnectionType)) {
        StoreDestinationHistory(szSection, m_strDestination);
    }
}
