#include "ui/gui/AgainDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ui/logic/SessionResult.h"

CAgainDlg::CAgainDlg(const ToolFrontEnd& tool) : CWizardDialog(tool.szAgainCaption) {
    auto* pTexts = new wxBoxSizer(wxVERTICAL);
    pTexts->Add(new wxStaticText(this, wxID_ANY, tool.szAgainFinishedText), 0, wxBOTTOM, 8);
    pTexts->Add(new wxStaticText(this, wxID_ANY, tool.szAgainQuestionText));

    auto* pMessage = new wxBoxSizer(wxHORIZONTAL);
    pMessage->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX)), 0,
                  wxRIGHT, 12);
    pMessage->Add(pTexts);

    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* pYes = new wxButton(this, wxID_OK, kYesButtonLabel);
    pYes->SetDefault();
    pButtons->Add(pYes, 0, wxRIGHT, 6);
    pButtons->Add(new wxButton(this, wxID_CANCEL, kNoButtonLabel));

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(pMessage, 0, wxALL, 12);
    pTop->Add(pButtons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(pTop);
    CentreOnScreen();
    // Where the close command is greyed, a close that comes all the same ends the program too.
    EnableCloseButton(!tool.bAgainCloseGreyed);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        AgainYes();
        Finish(wxID_OK);
    }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        AgainNo();
        Finish(wxID_CANCEL);
    }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (AgainClose() || !event.CanVeto()) {
            Finish(wxID_CANCEL);
        } else {
            event.Veto();
        }
    });
}
