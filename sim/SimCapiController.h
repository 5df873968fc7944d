// A simulated ISDN controller with the remote system behind it. It takes CAPI 2.0 messages as
// bytes (a DATA_B3_REQ's data behind the message) and answers LISTEN, CONNECT, CONNECT_B3, DATA_B3
// and DISCONNECT with their confirmations and indications, one state machine per call, echoing
// message numbers and data handles. At most 7 DATA_B3_IND are out unanswered at a time. Knobs make
// it misbehave the ways a controller or network can.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

using SimBytes = std::vector<uint8_t>;

struct SimCapiFaults {
    std::set<uint8_t> noConfFor;           // commands whose CONF never comes
    std::map<uint8_t, uint16_t> confInfo;  // commands whose CONF carries this error Info
    bool bIndBeforeConf = false;           // a request's indications come before its CONF
    bool bDataBeforeConf = false;          // the remote's answer to a block comes before the block's CONF
    uint16_t wCallClearedReason = 0;       // nonzero: the call is cleared with it (busy, refused)
    bool bNoDisconnectInd = false;         // DISCONNECT_REQ is confirmed but never indicated
    bool bNoB3Active = false;              // CONNECT_B3_REQ is confirmed but the B channel never comes up
};

class CSimCapiController {
public:
    static constexpr size_t kMaxUnansweredData = 7;

    explicit CSimCapiController(uint16_t wControllers = 1, uint16_t wBChannels = 2);

    SimCapiFaults faults;
    // What the remote system answers to each block it receives (none when unset).
    std::function<std::vector<SimBytes>(const SimBytes& block)> answer;
    // What the remote system sends as soon as the B channel is up (none when unset).
    std::function<std::vector<SimBytes>()> onB3Up;

    // A message from the application.
    void Put(const SimBytes& message);
    // The next message for the application, or none.
    std::optional<SimBytes> Get();

    // The remote system sends a block on the connected call.
    void SendBlock(const SimBytes& block);
    // The network clears the call (the B channel first, when it is up).
    void ClearCall(uint16_t wReason);

    uint16_t Controllers() const { return m_wControllers; }
    uint16_t BChannels() const { return m_wBChannels; }
    // Blocks the remote system received, in order.
    const std::vector<SimBytes>& Received() const { return m_received; }
    // Indications sent that got no response yet.
    size_t UnansweredIndications() const { return m_unanswered.size(); }
    bool CallUp() const { return m_call.has_value(); }
    bool B3Up() const { return m_call && m_call->bB3Up; }

private:
    struct Call {
        uint32_t dwPlci;
        uint32_t dwNcci;
        bool bB3Up = false;
    };

    // Sends the request's confirmation (unless a knob holds it back or gives it an error Info) and,
    // when it succeeded, its indications, in the order the knobs say.
    void Answer(uint8_t byCommand, const SimBytes& conf, std::vector<SimBytes> indications, bool bOk);
    SimBytes Conf(uint8_t byCommand, uint16_t wNumber, uint32_t dwAddress, uint16_t wInfo) const;
    void Send(const SimBytes& message);
    void DeliverData();
    void Ended();

    const uint16_t m_wControllers;
    const uint16_t m_wBChannels;
    uint16_t m_wApplId = 1;
    uint16_t m_wNextNumber = 0x100;
    uint8_t m_byNextPlci = 1;
    uint16_t m_wNextDataHandle = 0;
    std::optional<Call> m_call;
    std::deque<SimBytes> m_out;
    std::deque<SimBytes> m_pendingData;  // blocks waiting for room among the unanswered
    size_t m_nDataOut = 0;
    std::set<std::pair<uint8_t, uint16_t>> m_unanswered;  // (command, message number)
    std::vector<SimBytes> m_received;
};
