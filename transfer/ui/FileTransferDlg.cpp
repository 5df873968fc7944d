#include "transfer/ui/FileTransferDlg.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "transfer/ui/FileTransferLayout.h"
#include "transfer/ui/PercentStatic.h"
#include "transfer/ui/PictureStatic.h"
#include "transfer/ui/WxText.h"

namespace {

constexpr int kElapsedTimerMs = 1000;

// The banner above the fields: the product line's name on a band of the highlight colour.
wxBitmap MakeBanner() {
    wxBitmap bitmap(kBannerWidth, kBannerHeight);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.Clear();
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(14);
    font.MakeBold();
    dc.SetFont(font);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    const wxString text = "DataPorter TKX";
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (kBannerWidth - extent.x) / 2, (kBannerHeight - extent.y) / 2);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

CFileTransferDlg::CFileTransferDlg(std::shared_ptr<CTransferCancelSink> pCancelSink, uint64_t nTotal)
    : wxDialog(nullptr, wxID_ANY, kFileTransferTitle, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_pCancelSink(std::move(pCancelSink)),
      m_elapsedTimer(this) {
    SetClientSize(ConvertDialogToPixels(wxSize(kFileTransferWidthDlu, kFileTransferHeightDlu)));
    CreateControls();
    m_pPercent->SetRange(nTotal);

    Bind(wxEVT_BUTTON, &CFileTransferDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CFileTransferDlg::OnClose, this);
    Bind(wxEVT_TIMER, &CFileTransferDlg::OnElapsedTimer, this);
    m_elapsedTimer.Start(kElapsedTimerMs);
    CentreOnScreen();
}

void CFileTransferDlg::PrepareBanner() { MakeBanner(); }

void CFileTransferDlg::PrepareWindow() { (new CFileTransferDlg(nullptr, 0))->Destroy(); }

void CFileTransferDlg::CreateControls() {
    for (const TransferControl& control : FileTransferControls()) {
        const wxPoint at = ConvertDialogToPixels(wxPoint(control.x, control.y));
        const wxSize size = ConvertDialogToPixels(wxSize(control.cx, control.cy));
        wxWindow* pWindow = nullptr;
        switch (control.kind) {
            case TransferControlKind::Button:
                // Id 2 of the window is the Cancel command: wx's own, so Escape reaches it too.
                pWindow = new wxButton(this, wxID_CANCEL, control.szText, at, size);
                break;
            case TransferControlKind::GroupBox:
                pWindow = new wxStaticBox(this, wxID_ANY, control.szText, at, size);
                break;
            case TransferControlKind::Label:
                pWindow = new wxStaticText(this, control.nId, control.szText, at, size, wxST_NO_AUTORESIZE);
                break;
            case TransferControlKind::RightLabel:
                pWindow = new wxStaticText(this, wxID_ANY, control.szText, at, size,
                                           wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
                break;
            case TransferControlKind::ProgressPlace:
                m_pPercent = new CPercentStatic(this, IDC_PERCENT, wxRect(at, size), wxBORDER_SIMPLE);
                pWindow = m_pPercent;
                break;
        }
        if (control.bHidden) {
            pWindow->Hide();
        }
    }
    new CPictureStatic(this, IDC_PICTURE, wxPoint(kBannerX, kBannerY), MakeBanner(), wxBORDER_NONE);
}

void CFileTransferDlg::SetField(TransferField field, const std::string& strText) {
    const int nId = ControlIdOfField(field);
    if (nId == kNoControlId) {
        return;
    }
    if (auto* pLabel = dynamic_cast<wxStaticText*>(FindWindow(nId))) {
        pLabel->SetLabelText(ToWx(strText));
    }
}

void CFileTransferDlg::SetProgress(uint64_t nCurrent, uint64_t nTotal) {
    if (nTotal != m_pPercent->Model().Range()) {
        m_pPercent->SetRange(nTotal);
    }
    m_pPercent->SetPos(nCurrent);
}

std::string CFileTransferDlg::ControlText(int nId) const {
    const auto* pControl = dynamic_cast<const wxControl*>(FindWindow(nId));
    return pControl != nullptr ? FromWx(pControl->GetLabelText()) : std::string();
}

void CFileTransferDlg::OnCancel(wxCommandEvent&) {
    if (m_pCancelSink) {
        m_pCancelSink->OnTransferCancel();
    }
}

void CFileTransferDlg::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        if (m_pCancelSink) {
            m_pCancelSink->OnTransferCancel();
        }
        return;
    }
    Destroy();
}

void CFileTransferDlg::OnElapsedTimer(wxTimerEvent&) {
    const long nShown = m_nElapsed++;
    if (auto* pLabel = dynamic_cast<wxStaticText*>(FindWindow(IDC_ELAPSED))) {
        pLabel->SetLabelText(ToWx(FormatElapsedTime(nShown)));
    }
}
