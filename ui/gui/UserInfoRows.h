// The last rows of the User Information step of both tools: the administrator password and the
// buttons "&Next" (the default), "&Quit" and "&Test Method".
#pragma once

class wxSizer;
class wxTextCtrl;
class wxWindow;

// "&Admin Password :" and its masked field (made in pParent with id nFieldId, returned in
// *ppField); returns the row's sizer.
wxSizer* CreateAdminPasswordRow(wxWindow* pParent, int nFieldId, wxTextCtrl** ppField);

// The three buttons left to right ("&Test Method" with id nTestMethodId); returns the row's sizer.
wxSizer* CreateNextQuitButtons(wxWindow* pParent, int nTestMethodId);
