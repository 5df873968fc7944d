// Wizard step 2, the User Information form: the model, the database file, the destination with its
// history, the serial port and baud rate, the administrator password and the reset check box. What
// the form shows and which controls are enabled come from the profile; "&Next" checks the entries,
// copies them into the job state and the profile, and moves to the progress step.
#pragma once

#include <optional>
#include <string>

#include "links/JobState.h"
#include "ui/logic/AdminPassword.h"
#include "ui/logic/FileField.h"
#include "ui/logic/ProgressInfo.h"
#include "ui/logic/UserInfoFormModel.h"

inline constexpr const char* kResetCheckLabel = "Reset TKX system after uploading DB successfully";

// The file dialog of "Browse".
inline constexpr const char* kBrowseFilter = "DB Files (*.usr)|*.usr;*.USR|All Files (*.*)|*.*";
inline constexpr const char* kDefaultExtension = ".USR";

// What "&Next" takes from the controls.
struct UserInfoEntries : UserInfoFormEntries {
    bool bResetChecked = false;
};

// A path without an extension that names no existing file gets kDefaultExtension.
std::string WithDefaultExtension(const std::string& strPath);

class CUserInfoModel final : public CUserInfoFormModel {
public:
    // The members survive from one visit to the next, as the dialog object does.
    int m_nDBRange = 0;
    std::string m_strFileLabel;

    // What the reset check box shows after OnInitDialog.
    bool m_bResetChecked = false;

    void OnInitDialog();
    // The refusal text of the first check that fails (the form stays open), or none: the entries
    // are stored and the next step is the progress dialog. The password is never kept here after
    // the call and never reaches the profile.
    std::optional<std::string> OnNext(UserInfoEntries entries);
    // "&Quit", Escape, the close box: ends the program.
    void OnCancel();

private:
    void StoreSessionGlobals(bool bResetChecked);
};
