// A plain loopback peer for the LAN link's unit tests: a listener on 127.0.0.1 (an ephemeral
// port unless one is named) and the one connection it accepts, driven in real time with bounded
// waits. Nothing of the engine is used here.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CTcpTestPeer {
public:
    // Listens on host:port (port 0: any free port); nBacklog as for listen().
    explicit CTcpTestPeer(const std::string& strHost = "127.0.0.1", int nPort = 0, int nBacklog = 4,
                          int nReceiveBuffer = 0);
    ~CTcpTestPeer();
    CTcpTestPeer(const CTcpTestPeer&) = delete;
    CTcpTestPeer& operator=(const CTcpTestPeer&) = delete;

    bool IsListening() const { return m_listenFd >= 0; }
    const std::string& Host() const { return m_strHost; }
    int Port() const { return m_nPort; }

    // Accepts the next connection, waiting at most limit.
    bool Accept(std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool Send(const std::vector<uint8_t>& abBytes);
    // Reads until nCount bytes came, the peer closed or limit passed; what came.
    std::vector<uint8_t> Receive(size_t nCount, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits at most limit for the other side to end its sending; false when bytes came instead.
    bool WaitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Asks the system for quick acknowledgements (TCP_QUICKACK), which also sends at once any
    // acknowledgement it was holding back, so that the other side knows what was taken before a
    // reset that follows.
    void AcknowledgeAtOnce();
    // Closes the connection (with bReset, by a reset instead of an orderly close).
    void CloseConnection(bool bReset = false);
    void CloseListener();
    // Fills the listener's accept queue with a connection nobody accepts, so that (with a backlog
    // of 0) the handshake of every later connect goes unanswered.
    bool FillBacklog();

private:
    std::string m_strHost;
    int m_nPort = 0;
    int m_listenFd = -1;
    int m_connFd = -1;
    int m_fillerFd = -1;
};

// An address of 127.0.0.0/8 for this process alone, different at each call, for the tests that
// need the link's fixed port.
std::string FreshLoopbackAddress();
