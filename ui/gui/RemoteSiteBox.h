// The "Remote Site Info" group of the User Information step of both tools: the destination with its
// history (and the label in front of it), the serial port, the baud rate and "S&ettings".
#pragma once

#include <string>
#include <vector>

#include "ui/logic/UserInfoForm.h"

class wxChoice;
class wxComboBox;
class wxSizer;
class wxStaticText;
class wxWindow;

struct RemoteSiteIds {
    int nDestinationLabel;
    int nDestination;
    int nPort;
    int nBaud;
    int nSettings;
};

// What the group shows.
struct RemoteSiteView {
    std::string strDestinationLabel;
    std::vector<std::string> astrHistoryItems;
    int nHistorySelection = -1;
    std::string strDestination;  // shown when no history entry is selected
    int nPortIndex = -1;
    std::vector<std::string> astrBaudItems;
    int nBaudSelection = kOpeningBaudPosition;
    UserInfoEnables enables;
};

class CRemoteSiteBox {
public:
    // Makes the group's controls in pParent and returns the group's sizer.
    wxSizer* Create(wxWindow* pParent, const RemoteSiteIds& ids);
    void Show(const RemoteSiteView& view);

    std::string Destination() const;
    int PortIndex() const;
    int BaudIndex() const;

private:
    wxStaticText* m_pDestinationLabel = nullptr;
    wxComboBox* m_pDestination = nullptr;
    wxChoice* m_pPort = nullptr;
    wxChoice* m_pBaud = nullptr;
    wxWindow* m_pSettings = nullptr;
};
