// The database tool's ISDN session: one outgoing data call to g_strDestination, over which the
// maintenance protocol runs as a machine of program states: initialisation, connection,
// negotiation, then for every block of the database range its confirmation and its data state,
// then the service end and the exit. Every exchange goes through ISDN_WaitReply, which polls CAPI
// on the session thread. Besides the status lines the session writes a protocol file and a packet
// log ("<base>.prt", "<base>.001"). ISDN_RunSession (links/Sessions.h) returns the result code.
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

int ISDN_Initialize();
int ISDN_Connect();
int ISDN_Negotiate();
int ISDN_ConfirmDbBlock();
int ISDN_TransferBlock();
int ISDN_Terminate();
// Closes the protocol file, the DB file and the packet log, those that are open.
void ISDN_CloseFiles();
