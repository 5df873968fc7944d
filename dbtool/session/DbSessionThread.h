// The database tool's session thread: RunSessionThread (links/SessionThread.h) with the tool's
// table. Before the job it reads the direction and resets the receive queue; by Connection Type it
// runs the ISDN, TCP, serial (the modem link too) or USB session.
#pragma once

// The database tool's session thread; the progress dialog (or a test's job runner) runs it on a
// thread of its own.
int SessionThreadProc();
