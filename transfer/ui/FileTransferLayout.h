// The "File Transferring" window as data: its title, its controls (kind, text, place and size in
// dialog units) and which control each field of the transfer engine writes. The window is built from
// this table; the elapsed-time text is formatted here too.
#pragma once

#include <span>
#include <string>

#include "platform/FrontEnd.h"

inline constexpr const char* kFileTransferTitle = " File Transferring - DataPorter TKX Series System";
inline constexpr int kFileTransferWidthDlu = 275;
inline constexpr int kFileTransferHeightDlu = 151;

// Control ids of the window (the percent bar takes the place of the progress bar's rectangle).
enum : int {
    IDC_TRANSFER_CANCEL = 2,
    IDC_PROTOCOL = 1000,
    IDC_FILE_SIZE = 1002,
    IDC_TRIED = 1005,
    IDC_SUB_PACKET_LENGTH = 1006,
    IDC_CPS = 1007,
    IDC_ELAPSED = 1009,
    IDC_ESTIMATED = 1010,
    IDC_RETRIES = 1011,
    IDC_TRANSMITTED = 1012,
    IDC_PROGRESS_PLACE = 1016,
    IDC_FILE_NAME = 1265,
    IDC_TRANSFER_STATUS = 1272,
    IDC_PERCENT = 100,
    IDC_PICTURE = 100,
};
inline constexpr int kNoControlId = -1;

enum class TransferControlKind { Button, GroupBox, Label, RightLabel, ProgressPlace };

struct TransferControl {
    int nId;  // kNoControlId for the fixed labels and group boxes
    TransferControlKind kind;
    const char* szText;
    int x, y, cx, cy;  // dialog units
    bool bHidden;
};

std::span<const TransferControl> FileTransferControls();

// The control a field of the engine writes; kNoControlId for TransferField::None.
int ControlIdOfField(TransferField field);

// The banner picture: its place in pixels and its size (the image is drawn by the window).
inline constexpr int kBannerX = 12;
inline constexpr int kBannerY = 8;
inline constexpr int kBannerWidth = 321;
inline constexpr int kBannerHeight = 43;

// The elapsed-time field: hours, minutes and seconds of nSeconds as "%02d:%02d.%02ld".
std::string FormatElapsedTime(long nSeconds);
