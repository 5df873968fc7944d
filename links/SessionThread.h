// The session thread of both tools: reads the job's link from the profile, does what the tool does
// before a job (the database tool: the direction and the receive queue), resets the session
// buffers, waits for g_evStart, runs the link's session, stores its result in g_nResultCode and
// tells the front end the session is done.
#pragma once

// What a tool's session thread runs.
struct SessionThreadTool {
    void (*pfnPrepare)() = nullptr;  // before the buffers are reset; nullptr: nothing to prepare
    int (*apfnSessions[5])();        // by Connection Type: ISDN, TCP, serial, modem, USB
};

// The thread's body for a tool. A Connection Type outside 0 to 4 runs nothing and leaves the result
// as the wizard set it (-1). Returns 0.
int RunSessionThread(const SessionThreadTool& tool);
