#include "transfer/ui/MessageBox.h"

#include <wx/msgdlg.h>

#include "platform/ToolTraits.h"
#include "transfer/ui/WxText.h"

namespace {

constexpr unsigned kButtonMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;

long WxStyleOf(unsigned nStyle) {
    long style = 0;
    switch (nStyle & kButtonMask) {
        case MB_OKCANCEL:
            style = wxOK | wxCANCEL;
            break;
        case MB_YESNO:
            style = wxYES_NO;
            break;
        default:
            style = wxOK;
            break;
    }
    switch (nStyle & kIconMask) {
        case MB_ICONHAND:
            return style | wxICON_ERROR;
        case MB_ICONQUESTION:
            return style | wxICON_QUESTION;
        case MB_ICONEXCLAMATION:
            return style | wxICON_WARNING;
        case MB_ICONINFORMATION:
            return style | wxICON_INFORMATION;
        default:
            return style | wxICON_NONE;
    }
}

int AnswerOf(int nWxAnswer, unsigned nStyle) {
    switch (nWxAnswer) {
        case wxID_OK:
            return IDOK;
        case wxID_CANCEL:
            return IDCANCEL;
        case wxID_YES:
            return IDYES;
        case wxID_NO:
            return IDNO;
        default:
            // Closed without a button: what Escape would have answered.
            switch (nStyle & kButtonMask) {
                case MB_OKCANCEL:
                    return IDCANCEL;
                case MB_YESNO:
                    return IDNO;
                default:
                    return IDOK;
            }
    }
}

}  // namespace

int ShowMessageBox(const MessageBoxRequest& request, wxWindow* pParent) {
    const std::string strCaption = request.strCaption.empty() ? GetToolTraits().szAppTitle : request.strCaption;
    wxMessageDialog dialog(pParent, ToWx(request.strText), ToWx(strCaption), WxStyleOf(request.nStyle));
    return AnswerOf(dialog.ShowModal(), request.nStyle);
}

int ShowMessageBox(const std::string& strText, unsigned nStyle, wxWindow* pParent) {
    MessageBoxRequest request;
    request.strText = strText;
    request.nStyle = nStyle;
    return ShowMessageBox(request, pParent);
}
