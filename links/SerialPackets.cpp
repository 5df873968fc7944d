#include "links/SerialPackets.h"

#include "links/BlockConfirm.h"
#include "links/JobState.h"
#include "links/Negotiation.h"
#include "links/Numbering.h"

bool SERIAL_Negotiate(CSerialLink& link) { return Negotiate(link, kDbNegotiation); }

bool SERIAL_ConfirmDbBlock(CSerialLink& link, bool& bMore) { return ConfirmDbBlock(link, bMore); }

bool SERIAL_SendServiceEndInf(CSerialLink& link, bool bRestart) {
    return SendServiceEndInf(link, ServiceCodeOf(g_nUpDownSelect.load()), bRestart);
}

bool SERIAL_EndService(CSerialLink& link, bool bRestart) { return SERIAL_SendServiceEndInf(link, bRestart); }
