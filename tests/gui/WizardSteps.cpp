#include "tests/gui/WizardSteps.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "dbtool/logic/DialogCaptions.h"
#include "transfer/ui/WxText.h"
#include "ui/logic/SessionResult.h"

namespace {
void Check(wxWindow& dialog, int nId) {
    auto* pButton = dynamic_cast<wxRadioButton*>(dialog.FindWindow(nId));
    ASSERT_NE(pButton, nullptr) << "no radio button " << nId;
    pButton->SetValue(true);
}

}  // namespace

CExpect<CSystemSelectionDlg> ExpectSystemSelection(int nModel) {
    return CExpect<CSystemSelectionDlg>([nModel](CSystemSelectionDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), kSystemSelectionCaption);
        Check(dialog, kSystemSelectionIds[static_cast<size_t>(nModel)]);
        return ClickNow(dialog, wxID_OK);
    });
}

CExpect<CSystemSelectionDlg> ExpectSystemSelectionCancel() {
    return CExpect<CSystemSelectionDlg>([](CSystemSelectionDlg& dialog) { return ClickNow(dialog, wxID_CANCEL); });
}

CExpect<CConnectionTypeDlg> ExpectConnectionType(int nLink, int nDirection) {
    return CExpect<CConnectionTypeDlg>([nLink, nDirection](CConnectionTypeDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), kConnectionTypeCaption);
        Check(dialog, kLinkIds[static_cast<size_t>(nLink)]);
        Check(dialog, kDirectionIds[static_cast<size_t>(nDirection)]);
        return ClickNow(dialog, wxID_OK);
    });
}

CExpect<CUserInfoDlg> ExpectUserInfo(UserInfoInput input) {
    return CExpect<CUserInfoDlg>([input](CUserInfoDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), kUserInfoCaption);
        TypeInto(dialog, IDC_USERINFO_FILE_NAME, input.strFileName);
        TypeInto(dialog, IDC_USERINFO_ADMIN_PASSWORD, input.strAdminPassword);
        if (!input.strDestination.empty()) {
            TypeInto(dialog, IDC_USERINFO_DESTINATION, input.strDestination);
        }
        if (input.nPort >= 0) {
            dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_USERINFO_PORT))->SetSelection(input.nPort);
        }
        return ClickNow(dialog, wxID_OK);
    });
}

CExpect<CUserInfoDlg> ExpectUserInfoQuit() {
    return CExpect<CUserInfoDlg>([](CUserInfoDlg& dialog) { return ClickNow(dialog, wxID_CANCEL); });
}

CExpect<CAgainDlg> ExpectAgain(bool bYes) {
    return CExpect<CAgainDlg>([bYes](CAgainDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), kAgainCaption);
        EXPECT_EQ(LabelOf(dialog, wxID_OK), kYesButtonLabel);
        EXPECT_EQ(LabelOf(dialog, wxID_CANCEL), kNoButtonLabel);
        return ClickNow(dialog, bYes ? wxID_OK : wxID_CANCEL);
    });
}

CExpect<CAccessWordDlg> ExpectAccessWord(std::vector<std::string> astrWords) {
    return CExpect<CAccessWordDlg>([astrWords](CAccessWordDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), kAccessWordCaption);
        wxWindow* pEntry = dialog.FindWindow(IDC_ACCESS_WORD);
        EXPECT_TRUE(pEntry != nullptr && pEntry->HasFlag(wxTE_PASSWORD)) << "the entry is not masked";
        int nCode = wxID_NONE;
        for (const std::string& strWord : astrWords) {
            TypeInto(dialog, IDC_ACCESS_WORD, strWord);
            nCode = ClickNow(dialog, wxID_OK);
        }
        return nCode;
    });
}

CProgressInfoDlg* ShownProgress(CDbWizard& wizard) {
    CProgressInfoDlg* pDialog = wizard.ProgressDialog();
    return pDialog != nullptr && pDialog->IsShown() && pDialog->IsEnabled() ? pDialog : nullptr;
}
