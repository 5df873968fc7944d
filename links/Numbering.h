// The numbering tables every part of both tools shares. The values are stored in the profile and
// sent on the wire, so they are fixed.
#pragma once

#include <cstdint>

// Profile "Information"/"Connection Type".
enum : int { CONN_ISDN = 0, CONN_TCP = 1, CONN_SERIAL = 2, CONN_MODEM = 3, CONN_USB = 4 };

// Profile "Information"/"System Type", as the database tool numbers the models.
enum : int {
    SYS_TKX900 = 0,
    SYS_TKX900EXP = 1,
    SYS_TKX500 = 2,
    SYS_TKX70 = 3,
    SYS_OPALKORU = 4,
    SYS_TKX80 = 5,
    SYS_OPALKORUIP = 6,
};
inline constexpr int kSystemTypeCount = 7;

// 16-bit link code handed to the file-transfer layer.
enum : uint16_t {
    LINK_ISDN = 0x100,
    LINK_SERIAL = 0x200,
    LINK_LAN = 0x400,
    LINK_MODEM = 0x800,
    LINK_USB = 0xA00,
};

// Service codes: the data of SERVICE_REQ and START_REQ and the class of a service's own packets.
enum : uint8_t { SVC_UPGRADE = 0x11, SVC_UPLOAD = 0x12, SVC_DOWNLOAD = 0x13 };

// "UpDown Select" 1 is a download; every other value an upload.
inline constexpr uint8_t ServiceCodeOf(int nUpDownSelect) { return nUpDownSelect == 1 ? SVC_DOWNLOAD : SVC_UPLOAD; }

// Profile "UserInfoConfiguration"/"DBRange", and the Flag1 bits of a database file holding the range.
enum : int { DBRANGE_WHOLE = 0, DBRANGE_LCR = 1, DBRANGE_SPD = 2 };
inline constexpr uint8_t kFlag1Whole = 0xE0;
inline constexpr uint8_t kFlag1Lcr = 0x40;
inline constexpr uint8_t kFlag1Spd = 0x20;
inline constexpr uint8_t Flag1BitsOf(int nDBRange) {
    return nDBRange == DBRANGE_LCR ? kFlag1Lcr : nDBRange == DBRANGE_SPD ? kFlag1Spd : kFlag1Whole;
}
