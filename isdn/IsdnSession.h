// The database tool's ISDN session: one outgoing data call to g_strDestination, over which the
// maintenance protocol runs as a machine of program states: initialisation, connection,
// negotiation, then for every block of the database range its confirmation and its data state,
// then the service end and the exit. Every exchange goes through ISDN_WaitReply, which polls CAPI
// on the session thread. Besides the status lines the session writes a protocol file and a packet
// log ("<base>.prt", "<base>.001"). ISDN_RunSession (isdn/IsdnDbSession.h) returns the result code.
#pragma once

// Program states; their names are the head of g_IsdnSettings.
enum : int {
    ISDN_STATE_BEGINNING = 0,
    ISDN_STATE_CONNECTING = 1,
    ISDN_STATE_NEGOTIATING = 2,
    ISDN_STATE_DB_INFORMATION = 3,
    ISDN_STATE_FIRST_FILE = 5,
    ISDN_STATE_TERMINATE = 9,
    ISDN_STATE_EXIT = 10,
    ISDN_STATE_DONE = 11,
};

extern int g_nProgramStatus;

// The states from 0: 0, or the result of the first failing step.
int ISDN_RunProgramStates();

// What both tools' sessions share. ISDN_RunCapiSession: the first monitor line, the CAPI check
// and registration, the tool's states (pfnRunStates), then the call cleared, the files closed and
// the registration released; the states' result. ISDN_RunStateLoop: from state 0, pfnRunState
// runs the current state until a step fails (its result) or the state becomes nDoneState (0), with
// the "Program Status" line after each step; a state out of range gives 25.
int ISDN_RunCapiSession(int (*pfnRunStates)());
int ISDN_RunStateLoop(int (*pfnRunState)(), int nDoneState);
// The reply flags, the start time, the retry counts and the monitor index cleared, the trace
// switches set from the settings.
void ISDN_ResetSession();
// The initial state's beginning: its monitor lines, ISDN_ResetSession, the job's file name and
// the trace files (0, 7 or 10); and its end: incoming calls rejected (0 or 11) and state 1.
int ISDN_StartInitialization();
int ISDN_FinishInitialization();
// The protocol file and the packet log: 0, 7 or 10.
int ISDN_OpenTraceFiles();
// LISTEN_REQ with no CIP mask on every controller and its LISTEN_CONF: 0, or 11.
int ISDN_RejectIncomingCalls();
// NEGO_START, PASSWORD_REQ, SERVICE_REQ and VERSION_REQ with their lines; the version text is
// checked by pfnCheckVersion (0 or the step's result), which keeps it in g_strVersion.
int ISDN_NegotiateService(int (*pfnCheckVersion)());
// The Exit state's lines and the total time.
void ISDN_ReportSucceeded();

int ISDN_Initialize();
int ISDN_Connect();
int ISDN_Negotiate();
int ISDN_ConfirmDbBlock();
int ISDN_TransferBlock();
int ISDN_Terminate();
// Closes the protocol file, the DB file and the packet log, those that are open.
void ISDN_CloseFiles();
