// The serial link's transport (also the modem link's, on the call's descriptor): the link-lost
// check, opening and closing the port, writing the session send buffer, the two readers (a plain
// read while the system still speaks text, and the framed packet reader), and the access steps
// that answer the system's "PASSWORD: " prompt with the access word before any packet goes.
//
// The steps work on a CSerialLink: the job's port seen through CSerialIo (so that unit tests can
// script the system's side byte for byte) together with the job's access word. The access word
// never reaches a status line, a trace line or a dump: the write dump leaves its letters out,
// and since a system may echo what it receives, every dump of received bytes leaves it out too and
// every trace of received text masks it.
// All waits are timed waits on the process clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/PacketLink.h"
#include "platform/SerialPort.h"

// What the serial steps need of a port.
class CSerialIo {
public:
    virtual ~CSerialIo() = default;
    // True when every byte went out.
    virtual bool Write(const uint8_t* pBytes, int nCount) = 0;
    // Takes up to nCount bytes that have arrived; 0 when none wait (never waits).
    virtual int Read(uint8_t* pBuffer, int nCount) = 0;
    // Drops what the driver holds in its input buffer.
    virtual void PurgeRx() = 0;
};

// The job's CSerialPort as a CSerialIo.
class CSerialPortIo final : public CSerialIo {
public:
    explicit CSerialPortIo(CSerialPort& port) : m_port(port) {}
    bool Write(const uint8_t* pBytes, int nCount) override { return m_port.Write(pBytes, nCount); }
    int Read(uint8_t* pBuffer, int nCount) override { return m_port.Read(pBuffer, nCount); }
    void PurgeRx() override { m_port.PurgeRx(); }

private:
    CSerialPort& m_port;
};

// Finds the access word in a stream of bytes dumped piece by piece (an echo may be split between two
// reads): marks every byte that belongs to an occurrence of the word, and the tail of a piece that
// may begin one.
class CAccessWordMask {
public:
    explicit CAccessWordMask(std::string strWord) : m_strWord(std::move(strWord)) {}
    // One flag per byte of the piece: true for a byte the dump must not show.
    std::vector<bool> MaskPiece(const uint8_t* pBytes, int nCount);

private:
    std::string m_strWord;
    size_t m_nMatched = 0;  // letters of the word matched at the end of the last piece
};

// The serial link's texts and rules in the shared steps (the database tool's row).
extern const CPacketLinkTraits kSerialLinkTraits;

// The job's serial line as every serial step uses it, and the serial member of CPacketLink.
class CSerialLink final : public CPacketLink {
public:
    // traits: the link's row for the running tool (kSerialLinkTraits for the database tool).
    CSerialLink(CSerialIo& io, std::string strAccessWord, const CPacketLinkTraits& traits = kSerialLinkTraits);

    CSerialIo& Io() { return m_io; }
    const std::string& AccessWord() const { return m_strAccessWord; }
    // A dump of received bytes: "<head>[n]:" and " %02x" per byte, the access word masked.
    std::string DumpReceived(const char* szHead, const uint8_t* pBytes, int nCount);
    // Received text for the trace file, the access word masked.
    std::string MaskReceivedText(const uint8_t* pBytes, int nCount);

    bool SendFrame(const std::vector<uint8_t>& frame) override;
    int ReadPacket(uint8_t* pBuffer, int nSize) override;
    bool IsLinkLost() override;
    const CPacketLinkTraits& Traits() const override;

private:
    CSerialIo& m_io;
    std::string m_strAccessWord;
    CAccessWordMask m_receivedMask;
    const CPacketLinkTraits& m_traits;
};

// A timed pause inside a step: a wait on a fresh event that nobody signals.
void PauseOnFreshEvent(Milliseconds duration);

inline constexpr char kPrompt[] = "PASSWORD: ";
inline constexpr int kPromptLength = sizeof(kPrompt) - 1;

// True on the modem link when the call has dropped; always false on the serial link.
bool SERIAL_IsLinkLost();
bool SERIAL_Open(CSerialPort& port, const std::string& strPortText, int nBaudIndex);
bool SERIAL_Close(CSerialPort& port);

// Writes the pending send buffer; on success dumps it as "WriteData[%d]:" (access word and
// PASSWORD_REQ password masked) through MonitorPrint and empties it. A failed write also empties
// it: bytes that may have gone in part are not sent a second time; the caller's step fails or
// appends its frame anew.
bool SERIAL_WriteData(CSerialLink& link);
// The text-phase reader: the bytes the port holds pass through g_ReceiveQueue (or, for a tool
// without the queue, the session receive buffer); hands out up to nCount bytes from its front,
// keeping the rest for the next read. -1 when the port brought nothing and nothing waits.
int SERIAL_ReadData(CSerialLink& link, uint8_t* pBuffer, int nCount);
// The packet-phase reader: a frame already pending in the receive buffer is handed out at once;
// otherwise the port's bytes gather in g_abRecvBuffer until a frame of at most nSize bytes is
// there. Ten waits of 500 ms for bytes and ten for a whole frame at most; -1 then.
int SERIAL_ReadPacket(CSerialLink& link, uint8_t* pBuffer, int nSize);

bool SERIAL_SendEnter(CSerialLink& link);
// Up to seven passes of 500 ms looking for the prompt's characters in order.
bool SERIAL_WaitPrompt(CSerialLink& link);
bool SERIAL_SendAccessWord(CSerialLink& link);
// The access step of the session (Enter, the prompt, the access word).
bool SERIAL_AccessSystem(CSerialLink& link);
