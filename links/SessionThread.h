// The session thread of the database tool: reads the job's link and direction from the profile,
// resets the session buffers and the receive queue, waits for g_evStart, runs the link's session,
// stores its result in g_nResultCode and tells the front end the session is done.
#pragma once

// The thread's body; the progress dialog (or a test's job runner) runs it on a thread of its own.
// Returns 0.
int SessionThreadProc();
