// Expectations for the wizard's modal dialogs (System Selection, Connection Type, User Information,
// Again, the access word) that check what the dialog shows and answer it as a user would, and
// script steps for the modeless progress dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbtool/gui/ConnectionTypeDlg.h"
#include "dbtool/gui/DbWizard.h"
#include "dbtool/gui/SystemSelectionDlg.h"
#include "dbtool/gui/UserInfoDlg.h"
#include "tests/gui/GuiTestSupport.h"
#include "ui/gui/AccessWordDlg.h"
#include "ui/gui/AgainDlg.h"
#include "ui/gui/ProgressInfoDlg.h"

CExpect<CSystemSelectionDlg> ExpectSystemSelection(int nModel);
CExpect<CSystemSelectionDlg> ExpectSystemSelectionCancel();
CExpect<CConnectionTypeDlg> ExpectConnectionType(int nLink, int nDirection);

struct UserInfoInput {
    std::string strFileName = "job.usr";
    std::string strDestination;
    std::string strAdminPassword;
    int nPort = -1;  // -1: as the dialog opens
};
CExpect<CUserInfoDlg> ExpectUserInfo(UserInfoInput input);
CExpect<CUserInfoDlg> ExpectUserInfoQuit();
CExpect<CAgainDlg> ExpectAgain(bool bYes);
// Types each word in turn and presses OK after each (a refused word needs its message expected).
CExpect<CAccessWordDlg> ExpectAccessWord(std::vector<std::string> astrWords);

// The progress dialog of the wizard while it is shown (and enabled), else null.
CProgressInfoDlg* ShownProgress(CDbWizard& wizard);
