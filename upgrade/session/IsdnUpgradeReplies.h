// The upgrade tool's side of the ISDN engine: its kinds of wait, numbered its own way, and its
// receive hooks, which sort blocks by the upgrade's rules and write every byte of a received block
// into the packet log. SelectUpgradeIsdn installs them with the tool's settings head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "isdn/ConnectionHooks.h"
#include "isdn/IsdnReplies.h"

// The kinds the upgrade session awaits; nNumber is the upgrade tool's number of each.
std::span<const ReplyKindRow> UpgradeReplyKinds();

class CIsdnUpgradeHooks : public CIsdnSessionHooks {
protected:
    void ClassifyPacket() override;
    // The whole block as "%02x" each, with no blank between, and the line end.
    void WritePacketLogBytes(const uint8_t* pData, size_t nLength) override;
};

// Makes the ISDN engine the upgrade tool's: its kinds, its hooks and the service 0x11; its settings
// head too, unless it is already in force (setting it again would undo the user's settings).
void SelectUpgradeIsdn();
