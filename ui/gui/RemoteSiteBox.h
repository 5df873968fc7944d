// The "Remote Site Info" group of the User Information step of both tools: the destination with its
// history (and the label in front of it), the serial port, the baud rate and "S&ettings".
#pragma once

#include "ui/logic/UserInfoFormModel.h"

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

class CRemoteSiteBox {
public:
    // Makes the group's controls in pParent and returns the group's sizer.
    wxSizer* Create(wxWindow* pParent, const RemoteSiteIds& ids);
    // Shows the model's destination label, history (or destination), port and baud rates, and
    // enables the controls its link uses.
    void Show(const CUserInfoFormModel& model);
    // The destination, the port and the baud rate as the user left them.
    void TakeEntries(UserInfoFormEntries& entries) const;

private:
    wxStaticText* m_pDestinationLabel = nullptr;
    wxComboBox* m_pDestination = nullptr;
    wxChoice* m_pPort = nullptr;
    wxChoice* m_pBaud = nullptr;
    wxWindow* m_pSettings = nullptr;
};
