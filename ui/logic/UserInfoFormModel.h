// The part of the User Information model that both tools share: what the form keeps from one visit
// to the next and shows (the file, the model, the destination with its history, the serial port and
// baud rate, the administrator password), and the steps of "&Next" that are the same in both: taking
// the entries and handing them to the session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/logic/UserInfoForm.h"

// What "&Next" takes from the controls that both forms have.
struct UserInfoFormEntries {
    std::string strFileName;
    std::string strSystemName;
    std::string strAdminPassword;
    std::string strDestination;
    int nPortIndex = -1;
    int nBaudIndex = -1;
};

class CUserInfoFormModel {
public:
    // The members survive from one visit to the next, as the dialog object does.
    int m_nConnectionType = 0;
    std::string m_strFileName;
    std::string m_strSystemName;
    std::string m_strAdminPassword;
    std::string m_strDestinationLabel;
    int m_nBaudIndex = -1;
    int m_nPortIndex = -1;
    std::string m_strDestination;

    // What the controls show after OnInitDialog.
    UserInfoEnables m_enables;
    std::vector<std::string> m_astrHistoryItems;
    int m_nHistorySelection = -1;
    std::vector<std::string> m_astrBaudItems;
    int m_nBaudSelection = kOpeningBaudPosition;

protected:
    ~CUserInfoFormModel() = default;

    // Lists the destination history of m_nConnectionType (none for a link without one); the entry
    // it selects becomes the destination.
    void ListDestinationHistory();
    // Keeps the entries; the password moves into m_strAdminPassword and is wiped in entries.
    void TakeEntries(UserInfoFormEntries& entries);
    // Hands the kept entries to the session with the progress total (the password as its bytes,
    // then wiped here) and records the destination in the link's history.
    void StoreInSession(uint32_t dwProgressTotal);
};
