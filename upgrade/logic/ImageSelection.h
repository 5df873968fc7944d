// Wizard step 2 of the upgrade tool, the User Information form with the software image: the model,
// the image file, the destination with its history, the serial port and baud rate and the
// administrator password. "&Next" checks the entries in order (model, file name, the name rule of
// the model, the image tag, the password), then copies them into the job state and the profile
// (never the password) and takes the image's length as the progress total.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ProfileKeys.h"
#include "ui/logic/UserInfoFormModel.h"

inline constexpr const char* kBinaryFileLabel = "Binary File :";
inline constexpr const char* kFileInfoGroupLabel = "File Info";

// "UserInfoConfiguration" keys of the upgrade tool.
inline constexpr ProfileStringKey kProfBINFileName{kSectionUserInfo, "BINFileName", ".BIN"};
inline constexpr ProfileStringKey kProfDialNumber{kSectionUserInfo, "DialNumber", ""};

// The file dialog of "Browse" (GTK's filters are case-sensitive: both spellings).
inline constexpr const char* kImageBrowseFilter = "Binary Files (*.bin)|*.bin;*.BIN|All Files (*.*)|*.*";

// What "&Next" takes from the controls.
using ImageSelectionEntries = UserInfoFormEntries;

class CImageSelectionModel final : public CUserInfoFormModel {
public:
    // The form names TKX-500 until a stored System Type names a model.
    CImageSelectionModel() { m_strSystemName = "TKX-500"; }

    // Survives from one visit to the next, as the dialog object does.
    std::string m_strDialNumber;

    void OnInitDialog();
    // The refusal text of the first check that fails (the form stays open and nothing is stored),
    // or none: the entries are stored and the next step is the progress dialog.
    std::optional<std::string> OnNext(ImageSelectionEntries entries);
    // "&Quit", Escape, the close box: ends the program.
    void OnCancel();

private:
    std::optional<std::string> CheckEntries(uint32_t& dwImageLength) const;
};
