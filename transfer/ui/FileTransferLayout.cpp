#include "transfer/ui/FileTransferLayout.h"

#include "platform/Format.h"

namespace {

using K = TransferControlKind;

constexpr TransferControl kControls[] = {
    {IDC_TRANSFER_CANCEL, K::Button, "&Cancel", 220, 5, 50, 14, false},
    {kNoControlId, K::GroupBox, "", 5, 28, 265, 40, false},
    {kNoControlId, K::RightLabel, "Protocol : ", 13, 36, 42, 8, false},
    {kNoControlId, K::RightLabel, "File Name : ", 13, 45, 42, 8, false},
    {kNoControlId, K::RightLabel, "File Size : ", 13, 55, 42, 8, false},
    {IDC_PROTOCOL, K::Label, "", 57, 36, 152, 8, false},
    {IDC_FILE_NAME, K::Label, "", 57, 45, 204, 8, false},
    {IDC_FILE_SIZE, K::Label, "", 57, 55, 87, 8, false},
    {kNoControlId, K::GroupBox, "", 5, 66, 265, 40, false},
    {kNoControlId, K::RightLabel, "Transmitted :", 6, 79, 47, 8, false},
    {kNoControlId, K::RightLabel, "Status : ", 13, 94, 42, 8, false},
    {kNoControlId, K::GroupBox, "", 5, 105, 265, 40, false},
    {kNoControlId, K::RightLabel, "Tried : ", 9, 113, 46, 8, true},
    {kNoControlId, K::RightLabel, "CPS : ", 13, 123, 42, 8, false},
    {IDC_TRIED, K::Label, "0 Bytes", 57, 113, 55, 8, true},
    {IDC_CPS, K::Label, "0", 57, 123, 51, 8, false},
    {kNoControlId, K::RightLabel, "Sub Pac. LEN : ", 129, 113, 53, 8, true},
    {IDC_SUB_PACKET_LENGTH, K::Label, "0 Bytes", 184, 113, 55, 8, true},
    {IDC_TRANSFER_STATUS, K::Label, "In Construction...", 59, 94, 174, 8, false},
    {kNoControlId, K::RightLabel, "Elapsed T. : ", 9, 133, 46, 8, false},
    {IDC_ELAPSED, K::Label, "0 seconds", 57, 133, 55, 8, false},
    {kNoControlId, K::RightLabel, "Estimated T. : ", 129, 133, 53, 8, false},
    {IDC_ESTIMATED, K::Label, "0 seconds", 184, 133, 55, 8, false},
    {kNoControlId, K::RightLabel, "Retries : ", 129, 123, 53, 8, true},
    {IDC_RETRIES, K::Label, "0", 184, 123, 55, 8, true},
    {IDC_TRANSMITTED, K::Label, "0 byte", 220, 79, 44, 8, false},
    {IDC_PROGRESS_PLACE, K::ProgressPlace, "Progress1", 59, 76, 156, 14, false},
};

}  // namespace

std::span<const TransferControl> FileTransferControls() { return kControls; }

int ControlIdOfField(TransferField field) {
    switch (field) {
        case TransferField::Protocol:
            return IDC_PROTOCOL;
        case TransferField::FileName:
            return IDC_FILE_NAME;
        case TransferField::FileSize:
            return IDC_FILE_SIZE;
        case TransferField::Status:
            return IDC_TRANSFER_STATUS;
        case TransferField::Cps:
            return IDC_CPS;
        case TransferField::SubPacketLength:
            return IDC_SUB_PACKET_LENGTH;
        case TransferField::Tried:
            return IDC_TRIED;
        case TransferField::EstimatedTime:
            return IDC_ESTIMATED;
        case TransferField::Transmitted:
            return IDC_TRANSMITTED;
        case TransferField::Retries:
            return IDC_RETRIES;
        case TransferField::None:
            break;
    }
    return kNoControlId;
}

std::string FormatElapsedTime(long nSeconds) {
    const long nHours = nSeconds / 3600;
    const long nMinutes = nSeconds % 3600 / 60;
    return FormatText("%02d:%02d.%02ld", static_cast<int>(nHours), static_cast<int>(nMinutes), nSeconds % 60);
}
