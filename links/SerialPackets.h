// The serial link's packet steps: the negotiation, the block confirmation and the service end of
// the serial session, on the job's serial line. The single request and wait steps (PASSWORD_REQ
// and its ACK, SERVICE_REQ, VERSION_REQ, DATABASE_INF, START_REQ and their answers) are the shared
// ones of links/PacketLink.h, run on CSerialLink, which writes with SERIAL_WriteData and reads
// with SERIAL_ReadPacket.
#pragma once

#include "links/SerialTransport.h"

// Negotiate on the serial line (links/Negotiation.h).
bool SERIAL_Negotiate(CSerialLink& link);
// The block confirmation on the serial line (links/BlockConfirm.h).
bool SERIAL_ConfirmDbBlock(CSerialLink& link, bool& bMore);
// SERVICE_END_INF with the job's service code and the restart flag.
bool SERIAL_SendServiceEndInf(CSerialLink& link, bool bRestart);
bool SERIAL_EndService(CSerialLink& link, bool bRestart);
