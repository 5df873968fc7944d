// The data state of the ISDN session: one block of the database in numbered DATA_PC packets, one
// packet in flight. An upload sends each packet until the system acknowledges it (three
// retransmissions at most); a download asks for the first packet with a DATA_NACK for packet 0,
// then acknowledges each good packet, which lets the system send the next.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "isdn/DataPcPacket.h"

// The database file of the block under way (opened by the block confirmation); nullptr while closed.
extern FILE* g_pIsdnDbFile;
extern uint32_t g_nPacketNumber;  // the packet being sent or expected
extern uint32_t g_nPacketCount;   // packets of the block
extern int g_nDataPcRetries;      // retransmissions of the current packet
extern int Retry_count;           // download: time-outs in a row waiting for a packet
extern DataPcPacket g_abDataPc;   // the packet being built
extern std::string g_strIsdnFileName;

int ISDN_SendData();
int ISDN_ReceiveData();
void ISDN_BuildDataPc();
int ISDN_TransmitDataPc();
// One send of the built packet and its waits: 0 (DATA_ACK), 1 (DATA_NACK), 22, 24 or 31.
int ISDN_DataPc();
int receive_packet(uint32_t* pExpected);
int ISDN_SendDataAck(bool bAck, uint32_t dwNumber);

// The timing lines of the protocol file.
void ISDN_ResetStartTime();
void ISDN_ReportStartTime();
void ISDN_ReportEndTime();
void ISDN_PrintTotalTime(double dSeconds);
