// Wizard step 2 of the upgrade tool, the User Information form with the software image: the model,
// the image file, the destination with its history, the serial port and baud rate and the
// administrator password. "&Next" checks the entries in order (model, file name, the name rule of
// the model, the image tag, the password), then copies them into the job state and the profile
// (never the password) and takes the image's length as the progress total.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ProfileKeys.h"
#include "ui/logic/UserInfoForm.h"

inline constexpr const char* kBinaryFileLabel = "Binary File :";
inline constexpr const char* kFileInfoGroupLabel = "File Info";

// "UserInfoConfiguration" keys of the upgrade tool.
inline constexpr ProfileStringKey kProfBINFileName{kSectionUserInfo, "BINFileName", ".BIN"};
inline constexpr ProfileStringKey kProfDialNumber{kSectionUserInfo, "DialNumber", ""};

// The file dialog of "Browse" (GTK's filters are case-sensitive: both spellings).
inline constexpr const char* kImageBrowseFilter = "Binary Files (*.bin)|*.bin;*.BIN|All Files (*.*)|*.*";

// What "&Next" takes from the controls.
struct ImageSelectionEntries {
    std::string strFileName;
    std::string strSystemName;
    std::string strAdminPassword;
    std::string strDestination;
    int nPortIndex = -1;
    int nBaudIndex = -1;
};

class CImageSelectionModel {
public:
    // The members survive from one visit to the next, as the dialog object does.
    int m_nConnectionType = 0;
    std::string m_strFileName;
    std::string m_strDialNumber;
    std::string m_strSystemName = "TKX-500";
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

    void OnInitDialog();
    // The refusal text of the first check that fails (the form stays open and nothing is stored),
    // or none: the entries are stored and the next step is the progress dialog.
    std::optional<std::string> OnNext(ImageSelectionEntries entries);
    // "&Quit", Escape, the close box: ends the program.
    void OnCancel();

private:
    std::optional<std::string> CheckEntries(uint32_t& dwImageLength) const;
    void StoreSessionGlobals(uint32_t dwImageLength);
};
