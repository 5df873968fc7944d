// The block confirmation: before each data step the session tells the system which block of the
// database range moves next and asks it to start; after the range's last block it records in the
// file's header that the file holds the range. The same on every framed link (links/PacketLink.h).
//
// Each call reads the range row from the profile ("UserInfoConfiguration"/"DBRange") and the
// range's block count (CDbFileHeader). When every block has gone, it sets the row's Flag1 bits in
// the header of g_strDBFileName, logs the outcome, sets bMore to false and succeeds. Otherwise it
// sets bMore, makes block g_nBlockNumber the current one (g_nBlockNumber += 1, m_dwDBSize,
// g_dwTotalBytes, g_dwDBFileOffset = 176 + address - the model's base address) and runs the
// exchange DATABASE_INF / DATABASE_RES, START_REQ / START_ACK, with one attempt counter that a
// reply sets back to 0; the third unanswered wait in a row fails the step, an unanswered request
// is sent again before that. The link is asked whether it has gone before each state of the
// exchange.
#pragma once

#include "links/PacketLink.h"

// True when the system is ready for the next block (bMore true) or the range is complete (bMore
// false). False on a failed range lookup, a failed send, a lost link or three unanswered waits.
bool ConfirmDbBlock(CPacketLink& link, bool& bMore);

// After a failed download: clears the range row's Flag1 bits in the header of g_strDBFileName, so
// the file no longer claims to hold the range, and logs the outcome.
void ResetRangeFlag1(int nRow);
