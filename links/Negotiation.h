// The negotiation: the session step between the access word (where the link has one) and the
// tool's data, the same on every framed link (links/PacketLink.h says how a link plugs in) and in
// both tools (a NegotiationTool says what differs).
//
// It waits once for NEGO_START (going on without it), presents the administrator password, asks for
// the tool's service and fetches the system's version text, which the tool then judges. The
// database tool checks the model against the profile's "System Type", writes "Version Type" and
// "DB Size Type" (the link's rule) to the profile, and prepares the job's file: a fresh header for
// a download, a check of the file's header and version text for an upload. The upgrade tool checks
// the model and goes on with exchanges of its own (START_REQ, the boot-ROM checksum).
// A model or file mismatch is shown in an OK-only message box (hand icon) through the front end;
// the session thread waits until the user has closed it, and the step fails.
//
// One attempt counter serves all waits: a reply sets it to 0, a wait without one adds 1, and the
// third unanswered wait in a row ends the step (an unanswered request is sent again before that).
// A NACK ends it at once. The link is asked whether it has gone before each state; when it has,
// the step ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "links/PacketLink.h"

// One request and its answer after the version text.
struct NegoExchange {
    bool (*pfnSend)(CPacketLink& link);
    const char* szSent;  // logged once the request went out
    // One read for the answer: true when it came (bAck tells ACK from NACK).
    bool (*pfnWait)(CPacketLink& link, bool& bAck);
    const char* szAck;
    const char* szNack;
};

struct NegotiationTool {
    // The service code of SERVICE_REQ.
    uint8_t (*pfnServiceCode)();
    // What the tool makes of the version text once it is in g_strVersion; false ends the step.
    bool (*pfnApplyVersion)(CPacketLink& link, const std::string& strVersion);
    // Exchanges that follow, under the same attempt counter.
    std::span<const NegoExchange> tail;
};

// The database tool: upload or download by g_nUpDownSelect; then, on success, g_nBlockNumber,
// m_dwDBSize and g_dwDBFileOffset are 0.
extern const NegotiationTool kDbNegotiation;

// Shows a mismatch to the user (OK, hand icon) and waits until the box is closed.
void ShowMismatch(const std::string& strText);

// True when the system accepted password and service and the tool's checks and exchanges passed.
// Writes g_strVersion.
bool Negotiate(CPacketLink& link, const NegotiationTool& tool);
