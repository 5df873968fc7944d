// Pseudo-terminals for tests that run a serial link without hardware.
//
// CPtyPair: one pty pair, both ends raw. CPtyLink: two pairs whose masters a relay thread joins, so
// that the program under test opens one slave by its path as a serial port while a peer program
// (lrzsz) runs on the other slave as its stdin and stdout; each side keeps its own terminal settings.
// Make a fresh one for each test: a reused pair may hold stale bytes.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class CPtyPair {
public:
    CPtyPair() = default;
    ~CPtyPair();
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    bool Open();
    int MasterFd() const { return m_nMaster; }
    int SlaveFd() const { return m_nSlave; }
    const std::string& SlavePath() const { return m_strSlavePath; }
    void CloseSlave();
    void CloseMaster();

private:
    int m_nMaster = -1;
    int m_nSlave = -1;
    std::string m_strSlavePath;
};

class CPtyLink {
public:
    CPtyLink() = default;
    // Stops the relay.
    ~CPtyLink();
    CPtyLink(const CPtyLink&) = delete;
    CPtyLink& operator=(const CPtyLink&) = delete;

    // Makes both pairs and starts the relay on a thread of its own.
    bool Open();
    // Makes both pairs without a relay thread; RunRelay then relays on the calling thread (in a
    // process of its own, say, so that the relay's work is not counted with the program's).
    bool OpenWithoutRelay();
    [[noreturn]] void RunRelayForever();
    // The device the program under test opens as its serial port.
    const std::string& OurDevicePath() const { return m_ours.SlavePath(); }
    // The descriptor the peer program gets as stdin and stdout.
    int PeerFd() const { return m_peer.SlaveFd(); }
    // After the peer has been started: the test keeps no descriptor of the peer's terminal, so the
    // peer's exit is seen as a hang-up.
    void ReleasePeerFd() { m_peer.CloseSlave(); }
    // Bytes the relay moved in each direction.
    long long BytesToPeer() const { return m_nToPeer.load(); }
    long long BytesFromPeer() const { return m_nFromPeer.load(); }
    // Line damage: the byte at this position of the stream from the peer arrives with its bits
    // inverted (call before the peer starts).
    void CorruptFromPeerAt(long long nPosition) { m_nCorruptAt.store(nPosition); }

private:
    void Relay();

    CPtyPair m_ours;
    CPtyPair m_peer;
    std::thread m_relay;
    std::atomic<bool> m_bStop{false};
    std::atomic<long long> m_nToPeer{0};
    std::atomic<long long> m_nFromPeer{0};
    std::atomic<long long> m_nCorruptAt{-1};
    int m_anWake[2] = {-1, -1};
};
