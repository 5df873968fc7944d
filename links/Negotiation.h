// The negotiation: the session step between the access word (where the link has one) and the first
// database block, the same on every framed link (links/PacketLink.h says how a link plugs in).
//
// It waits once for NEGO_START (going on without it), presents the administrator password, asks for
// the job's service (upload 0x12 or download 0x13, from g_nUpDownSelect) and fetches the system's
// version text. From that text it checks the model against the profile's "System Type", writes
// "Version Type" and "DB Size Type" (the link's rule) to the profile, and prepares the job's file:
// a fresh header for a download, a check of the file's header and version text for an upload.
// A model or file mismatch is shown in an OK-only message box (hand icon) through the front end;
// the session thread waits until the user has closed it, and the step fails.
//
// One attempt counter serves all waits: a reply sets it to 0, a wait without one adds 1, and the
// third unanswered wait in a row ends the step (an unanswered request is sent again before that).
// A password or service NACK ends it at once. The link is asked whether it has gone before each
// state; when it has, the step ends.
#pragma once

#include "links/PacketLink.h"

// True when the system accepted password and service, the checks passed and the file is ready;
// then g_nBlockNumber, m_dwDBSize and g_dwDBFileOffset are 0. Writes g_strVersion.
bool Negotiate(CPacketLink& link);
