#include "sim/SimSession.h"

#include <algorithm>
#include <thread>

#include "sim/SimDataPath.h"
#include "sim/SimImage.h"
#include "sim/SimLine.h"
#include "sim/SimModels.h"
#include "sim/SimStream.h"

namespace {

constexpr char kPrompt[] = "PASSWORD: ";
constexpr uint8_t kEnter = 0x0D;
// An answer longer than this is wrong whatever it holds; the rest up to CR is not kept.
constexpr size_t kMaxAnswerLength = 64;
constexpr SimMilliseconds kReadSlice{50};
constexpr SimMilliseconds kWriteLimit{2000};
// The PC writes each frame at once; a frame begun and not finished within this is noise.
constexpr SimMilliseconds kPartialFrameLimit{1000};
// Noise the garbage fault puts before every frame: console chatter with an ETX, never an STX.
constexpr uint8_t kGarbage[] = {'\r', '\n', '#', 'd', 'b', 'g', ' ', '7', 'f', 0x03, 0xFF, 0x00, 0x10, 0x18, '\r', '\n'};
// Noise the STX fault puts before every frame: an STX of a class no packet has. The frame follows
// after a pause, so the PC sees the noise on its own first.
constexpr uint8_t kStxNoise[] = {0x55, 0xAA, 0x02, 0x99};
constexpr SimMilliseconds kStxNoisePause{150};
// How often a data step held at its fault point looks for the cue of the line's loss.
constexpr SimMilliseconds kCueSlice{5};

std::span<const uint8_t> TextBytes(const std::string& strText) {
    return {reinterpret_cast<const uint8_t*>(strText.data()), strText.size()};
}

}  // namespace

CSimSession::CSimSession(const SimConfig& config, CSimLine& line, CSimStream& stream, CSimImage& image,
                         CSimRecorder& recorder, const std::atomic<bool>& bStop,
                         const std::atomic<bool>& bLineLossCued)
    : m_config(config),
      m_line(line),
      m_stream(stream),
      m_image(image),
      m_recorder(recorder),
      m_bStop(bStop),
      m_bLineLossCued(bLineLossCued) {}

SimSessionEnd CSimSession::Run() {
    if (m_line.HasAccessWord()) {
        if (!RunAccess()) {
            return *m_eEnd;
        }
    } else if (m_config.eFault != SimFault::NoNegoStart) {
        SendFrame(BuildSimFrame(SIM_CLASS_NEGO, SIM_NEGO_START));
        Record([](SimSessionRecord& record) { record.bNegoStartSent = true; });
    }
    RunPackets();
    return *m_eEnd;
}

void CSimSession::Record(const std::function<void(SimSessionRecord&)>& change) {
    if (!m_bBegun) {
        m_recorder.BeginSession();
        m_bBegun = true;
    }
    m_recorder.Update(change);
}

int CSimSession::ReadSlice(std::span<uint8_t> abBuffer) {
    if (m_bStop.load()) {
        m_eEnd = SimSessionEnd::Stopped;
        return -1;
    }
    const int nRead = m_stream.Read(abBuffer, kReadSlice);
    if (nRead < 0) {
        m_eEnd = SimSessionEnd::LineClosedByPc;
    }
    return nRead;
}

void CSimSession::NoteReceived(std::span<const uint8_t> abBytes) {
    bool bWordSeen = false;
    const std::string& strWord = m_config.strAccessWord;
    for (uint8_t byte : abBytes) {
        m_strRecent.push_back(static_cast<char>(byte));
        if (m_strRecent.size() > strWord.size()) {
            m_strRecent.erase(m_strRecent.begin());
        }
        bWordSeen = bWordSeen || (!strWord.empty() && m_strRecent == strWord);
    }
    Record([&](SimSessionRecord& record) {
        record.qwBytesReceived += abBytes.size();
        record.bAccessWordElsewhere = record.bAccessWordElsewhere || bWordSeen;
    });
}

void CSimSession::NoteAnswerByte() {
    // The answer is not part of the leak check, and no match may span it.
    m_strRecent.clear();
    Record([](SimSessionRecord& record) { ++record.qwBytesReceived; });
}

bool CSimSession::IsSilentFrom(SimStep eStep) {
    // Steps come in order, so the first step at or past the silent one starts the silence.
    if (m_config.eFault == SimFault::Silence && eStep >= m_config.eSilentStep) {
        m_bSilenced = true;
    }
    return m_bSilenced;
}

void CSimSession::SendBytes(std::span<const uint8_t> abBytes) {
    if (m_config.eFault != SimFault::SplitBytes) {
        m_stream.Write(abBytes, kWriteLimit);
        return;
    }
    for (size_t i = 0; i < abBytes.size() && !m_bStop.load(); ++i) {
        m_stream.Write(abBytes.subspan(i, 1), kWriteLimit);
        std::this_thread::sleep_for(m_config.splitPause);
    }
}

void CSimSession::SendFrame(const std::vector<uint8_t>& abFrame) {
    if (m_config.eFault == SimFault::Garbage) {
        m_stream.Write(kGarbage, kWriteLimit);
    }
    if (m_config.eFault == SimFault::StxNoise) {
        m_stream.Write(kStxNoise, kWriteLimit);
        std::this_thread::sleep_for(kStxNoisePause);
    }
    SendBytes(abFrame);
}

void CSimSession::ShowPrompt() {
    Record([](SimSessionRecord& record) { ++record.nPromptsShown; });
    SendBytes(TextBytes(kPrompt));
}

bool CSimSession::RunAccess() {
    bool bInAnswer = false;
    std::string strAnswer;
    bool bAnswerTooLong = false;
    std::vector<uint8_t> abBuffer(4096);
    if (m_line.PromptsFirst() && !IsSilentFrom(SimStep::Prompt)) {
        ShowPrompt();
        IsSilentFrom(SimStep::Access);
        bInAnswer = true;
    }
    for (;;) {
        const int nRead = ReadSlice(abBuffer);
        if (nRead < 0) {
            return false;
        }
        const std::span<const uint8_t> abChunk(abBuffer.data(), static_cast<size_t>(nRead));
        if (m_config.eFault == SimFault::Echo) {
            m_stream.Write(abChunk, kWriteLimit);
        }
        for (size_t i = 0; i < abChunk.size(); ++i) {
            const uint8_t byte = abChunk[i];
            if (!bInAnswer) {
                NoteReceived(abChunk.subspan(i, 1));
                if (byte == kEnter && !IsSilentFrom(SimStep::Prompt)) {
                    ShowPrompt();
                    // The access step has begun: a silence from there on holds from now.
                    IsSilentFrom(SimStep::Access);
                    bInAnswer = true;
                    strAnswer.clear();
                    bAnswerTooLong = false;
                }
                continue;
            }
            NoteAnswerByte();
            if (byte != kEnter) {
                if (strAnswer.size() < kMaxAnswerLength) {
                    strAnswer.push_back(static_cast<char>(byte));
                } else {
                    bAnswerTooLong = true;
                }
                continue;
            }
            if (strAnswer.empty()) {
                // An empty line asks again, as a login prompt does.
                if (!IsSilentFrom(SimStep::Access)) {
                    ShowPrompt();
                }
                continue;
            }
            const bool bOk = !bAnswerTooLong && strAnswer == m_config.strAccessWord;
            Record([&](SimSessionRecord& record) {
                ++record.nAccessWordAnswers;
                record.bAccessWordOk = record.bAccessWordOk || bOk;
            });
            strAnswer.assign(strAnswer.size(), '\0');
            if (!bOk) {
                bInAnswer = false;
                continue;
            }
            if (!IsSilentFrom(SimStep::Access) && m_config.eFault != SimFault::NoNegoStart) {
                SendFrame(BuildSimFrame(SIM_CLASS_NEGO, SIM_NEGO_START));
                Record([](SimSessionRecord& record) { record.bNegoStartSent = true; });
            }
            const std::span<const uint8_t> abRest = abChunk.subspan(i + 1);
            NoteReceived(abRest);
            m_reader.Append(abRest);
            return true;
        }
    }
}

void CSimSession::RunPackets() {
    std::vector<uint8_t> abBuffer(4096);
    auto tLastByte = std::chrono::steady_clock::now();
    for (;;) {
        while (auto frame = m_reader.Next()) {
            Handle(*frame);
            if (m_eEnd) {
                return;
            }
        }
        if (m_reader.HasPartialFrame() && std::chrono::steady_clock::now() - tLastByte > kPartialFrameLimit) {
            m_reader.DropPartialFrame();
            continue;
        }
        const int nRead = ReadSlice(abBuffer);
        if (nRead < 0) {
            return;
        }
        if (nRead > 0) {
            const std::span<const uint8_t> abChunk(abBuffer.data(), static_cast<size_t>(nRead));
            NoteReceived(abChunk);
            m_reader.Append(abChunk);
            tLastByte = std::chrono::steady_clock::now();
        }
    }
}

void CSimSession::Handle(const SimFrame& frame) {
    if (frame.Is(SIM_CLASS_NEGO, SIM_PASSWORD_REQ)) {
        HandlePasswordReq(frame);
    } else if (frame.Is(SIM_CLASS_NEGO, SIM_SERVICE_REQ)) {
        HandleServiceReq(frame);
    } else if (frame.Is(SIM_CLASS_NEGO, SIM_VERSION_REQ)) {
        HandleVersionReq();
    } else if (frame.Is(SIM_CLASS_NEGO, SIM_DATABASE_INF)) {
        HandleDatabaseInf(frame);
    } else if (frame.Is(SIM_CLASS_NEGO, SIM_START_REQ)) {
        HandleStartReq(frame);
    } else if (frame.Is(SIM_CLASS_SERVICE_END, SIM_SERVICE_END_INF)) {
        HandleServiceEndInf(frame);
    } else if (frame.Is(SIM_SVC_UPGRADE, SIM_CHECKSUM_INF)) {
        HandleChecksumInf(frame);
    } else if (frame.Is(SIM_SVC_UPGRADE, SIM_RESTART_REQ)) {
        HandleRestartReq();
    } else if (frame.Is(SIM_SVC_UPGRADE, SIM_FLASH_UP_REQ)) {
        HandleFlashUpReq();
    } else {
        Record([](SimSessionRecord& record) { ++record.nUnknownFrames; });
    }
}

void CSimSession::HandlePasswordReq(const SimFrame& frame) {
    const bool bGiven = frame.abData.size() == 4;
    bool bAccepted = false;
    if (m_config.eFault != SimFault::WrongPassword) {
        if (m_config.adminPassword) {
            bAccepted = bGiven && std::equal(frame.abData.begin(), frame.abData.end(), m_config.adminPassword->begin());
        } else {
            // A system without a password takes the empty request, and a password it need not check.
            bAccepted = frame.abData.empty() || bGiven;
        }
    }
    const bool bSilent = IsSilentFrom(SimStep::Password);
    Record([&](SimSessionRecord& record) { record.passwordChecks.push_back({bGiven, bAccepted && !bSilent}); });
    if (bSilent) {
        return;
    }
    m_bPasswordOk = bAccepted;
    SendFrame(BuildSimFrame(SIM_CLASS_NEGO, bAccepted ? SIM_PASSWORD_ACK : SIM_PASSWORD_NACK));
}

void CSimSession::HandleServiceReq(const SimFrame& frame) {
    const uint8_t bService = frame.abData.empty() ? 0 : frame.abData[0];
    Record([&](SimSessionRecord& record) { record.abServicesRequested.push_back(bService); });
    if (IsSilentFrom(SimStep::Service)) {
        return;
    }
    const bool bKnown = bService == SIM_SVC_UPLOAD || bService == SIM_SVC_DOWNLOAD || bService == SIM_SVC_UPGRADE;
    const bool bAccepted = m_bPasswordOk && bKnown &&
                           m_config.eFault != SimFault::RefuseService;
    if (bAccepted) {
        m_bService = bService;
        Record([&](SimSessionRecord& record) { record.abServicesAccepted.push_back(bService); });
    }
    const uint8_t abData[] = {bService};
    SendFrame(BuildSimFrame(SIM_CLASS_NEGO, bAccepted ? SIM_SERVICE_ACK : SIM_SERVICE_NACK, abData));
}

void CSimSession::HandleVersionReq() {
    Record([](SimSessionRecord& record) { ++record.nVersionRequests; });
    if (IsSilentFrom(SimStep::Version) || !m_bPasswordOk) {
        return;
    }
    const std::string strVersion =
        m_config.eFault == SimFault::ForeignVersion ? ForeignVersionText(m_config.nSystemType) : SimVersionText(m_config);
    SendFrame(BuildSimFrame(SIM_CLASS_NEGO, SIM_VERSION_INF, TextBytes(strVersion)));
}

void CSimSession::HandleDatabaseInf(const SimFrame& frame) {
    SimDatabaseInf inf;
    if (frame.abData.size() >= 8) {
        inf.block.dwAddress = ReadSimBigEndian32(std::span(frame.abData).first(4));
        inf.block.dwSize = ReadSimBigEndian32(std::span(frame.abData).subspan(4, 4));
        // A block the image does not hold gets no answer: the system has nothing to confirm.
        inf.bAccepted = m_bService.has_value() && m_image.Contains(inf.block.dwAddress, inf.block.dwSize);
    }
    const bool bSilent = IsSilentFrom(SimStep::Database);
    inf.bAccepted = inf.bAccepted && !bSilent;
    Record([&](SimSessionRecord& record) { record.databaseInfs.push_back(inf); });
    if (!inf.bAccepted) {
        return;
    }
    m_pendingBlock = inf.block;
    SendFrame(BuildSimFrame(SIM_CLASS_NEGO, SIM_DATABASE_RES, std::span(frame.abData).first(8)));
}

void CSimSession::HandleStartReq(const SimFrame& frame) {
    const uint8_t bService = frame.abData.empty() ? 0 : frame.abData[0];
    Record([&](SimSessionRecord& record) { record.abStartRequests.push_back(bService); });
    if (IsSilentFrom(SimStep::Start) || !m_bService || bService != *m_bService) {
        return;
    }
    if (bService == SIM_SVC_UPGRADE) {
        // The upgrade has no blocks: the image follows the boot ROM's check.
        m_bUpgradeStarted = true;
        const uint8_t abData[] = {bService};
        SendFrame(BuildSimFrame(SIM_CLASS_NEGO, SIM_START_ACK, abData));
        return;
    }
    if (!m_pendingBlock) {
        return;
    }
    const uint8_t abData[] = {bService};
    SendFrame(BuildSimFrame(SIM_CLASS_NEGO, SIM_START_ACK, abData));
    const SimBlock block = *m_pendingBlock;
    // Each data step needs its own confirmed block.
    m_pendingBlock.reset();
    RunDataStep(bService, block);
}

void CSimSession::RunDataStep(uint8_t bService, SimBlock block) {
    SimDataStep step;
    step.bService = bService;
    step.block = block;
    if (IsSilentFrom(SimStep::Data)) {
        step.strOutcome = "silent: no peer ran";
        Record([&](SimSessionRecord& record) { record.dataSteps.push_back(step); });
        return;
    }
    const SimTransferPlan plan = MakePlan(block.dwSize);
    SimTransferOutcome outcome;
    if (bService == SIM_SVC_UPLOAD) {
        outcome = m_line.DataPath().ReceiveBlock(m_stream, plan);
        if (outcome.bCompleted && !m_image.Write(block.dwAddress, outcome.abBlock)) {
            outcome.bCompleted = false;
            outcome.strOutcome = "the block does not fit the image";
        }
    } else {
        outcome = m_line.DataPath().SendBlock(m_stream, m_image.Read(block.dwAddress, block.dwSize), plan);
    }
    step.bCompleted = outcome.bCompleted;
    step.qwBytesFromPc = outcome.qwBytesFromPc;
    step.qwBytesToPc = outcome.qwBytesToPc;
    step.strOutcome = outcome.strOutcome;
    Record([&](SimSessionRecord& record) { record.dataSteps.push_back(step); });
    // Bytes the peer never took (the PC's tail of the transfer, or its next frame) are read as frames.
    m_reader.Append(outcome.abLeftover);
    if (m_bStop.load()) {
        m_eEnd = SimSessionEnd::Stopped;
    } else if (outcome.bLineDown) {
        m_eEnd = m_stream.IsOpen() ? SimSessionEnd::LineClosedByPc : SimSessionEnd::LineDropped;
    }
}

SimTransferPlan CSimSession::MakePlan(uint32_t dwSize) {
    SimTransferPlan plan;
    plan.dwBlockSize = dwSize;
    switch (m_config.eFault) {
        case SimFault::LineLostClose:
            plan.eFault = SimLineFault::DropLine;
            break;
        case SimFault::LineLostKillPeer:
            plan.eFault = SimLineFault::KillPeer;
            break;
        case SimFault::PeerAborts:
            plan.eFault = SimLineFault::AbortPeer;
            break;
        default:
            break;
    }
    plan.qwFaultAfter = m_config.dwLineLostAfter ? m_config.dwLineLostAfter : std::max<uint32_t>(dwSize / 2, 1);
    plan.onBytesFromPc = [this](std::span<const uint8_t> abBytes) { NoteReceived(abBytes); };
    plan.dropLine = [this] {
        while (m_config.bLineLossOnCue && !m_bLineLossCued.load() && !m_bStop.load()) {
            std::this_thread::sleep_for(kCueSlice);
        }
        m_line.Drop();
    };
    plan.pStop = &m_bStop;
    return plan;
}

void CSimSession::RunImageStep() {
    SimDataStep step;
    step.bService = SIM_SVC_UPGRADE;
    SimTransferPlan plan = MakePlan(kSimMaxImageSize);
    plan.bAnySize = true;
    if (m_config.dwLineLostAfter == 0) {
        plan.qwFaultAfter = 1;
    }
    SimTransferOutcome outcome = m_line.DataPath().ReceiveBlock(m_stream, plan);
    if (outcome.bCompleted) {
        m_abImage = outcome.abBlock;
    }
    step.block.dwSize = static_cast<uint32_t>(outcome.abBlock.size());
    step.bCompleted = outcome.bCompleted;
    step.qwBytesFromPc = outcome.qwBytesFromPc;
    step.qwBytesToPc = outcome.qwBytesToPc;
    step.strOutcome = outcome.strOutcome;
    Record([&](SimSessionRecord& record) {
        record.dataSteps.push_back(step);
        if (step.bCompleted) {
            record.abUpgradeImage = m_abImage;
        }
    });
    m_reader.Append(outcome.abLeftover);
    if (m_bStop.load()) {
        m_eEnd = SimSessionEnd::Stopped;
    } else if (outcome.bLineDown) {
        m_eEnd = m_stream.IsOpen() ? SimSessionEnd::LineClosedByPc : SimSessionEnd::LineDropped;
    }
}

void CSimSession::HandleChecksumInf(const SimFrame& frame) {
    SimChecksumCheck check;
    check.bId = frame.abData.empty() ? 0 : frame.abData[0];
    check.wSumAsked = frame.abData.size() < 3 ? 0 : static_cast<uint16_t>(frame.abData[1] << 8 | frame.abData[2]);
    const bool bBoot = check.bId == SIM_CHECKSUM_ID_BOOT;
    bool bRunImage = false;
    if (m_bUpgradeStarted && bBoot && m_config.eFault != SimFault::NoBootAnswer) {
        check.bAnswered = true;
        check.bAck = m_config.eFault != SimFault::BootNack;
        bRunImage = check.bAck;
    } else if (m_bUpgradeStarted && check.bId == SIM_CHECKSUM_ID_IMAGE && m_config.eFault == SimFault::ClosedAtVerify) {
        Record([&](SimSessionRecord& record) { record.checksumChecks.push_back(check); });
        m_line.Drop();
        m_eEnd = SimSessionEnd::LineDropped;
        return;
    } else if (m_bUpgradeStarted && check.bId == SIM_CHECKSUM_ID_IMAGE) {
        // The sum of every byte the system took, wrapping at 65536.
        uint16_t wSum = 0;
        for (const uint8_t byte : m_abImage) {
            wSum = static_cast<uint16_t>(wSum + byte);
        }
        check.wSumHeld = wSum;
        check.bAnswered = true;
        check.bAck = !m_abImage.empty() && wSum == check.wSumAsked && m_config.eFault != SimFault::AlwaysNack &&
                     m_config.eFault != SimFault::NoRestartAck;
        m_bImageVerified = check.bAck;
    }
    Record([&](SimSessionRecord& record) { record.checksumChecks.push_back(check); });
    if (check.bAnswered) {
        const uint8_t abData[] = {check.bId};
        SendFrame(BuildSimFrame(SIM_SVC_UPGRADE, check.bAck ? SIM_CHECKSUM_ACK : SIM_CHECKSUM_NACK, abData));
    }
    if (bRunImage) {
        RunImageStep();
    }
}

void CSimSession::HandleRestartReq() {
    Record([](SimSessionRecord& record) { ++record.nRestartRequests; });
    if (!m_bUpgradeStarted || m_config.eFault == SimFault::NoRestartAck) {
        return;
    }
    m_bImageVerified = false;
    m_abImage.clear();
    const uint8_t abData[] = {SIM_RESTART_DATA_UPGRADE};
    SendFrame(BuildSimFrame(SIM_SVC_UPGRADE, SIM_RESTART_ACK, abData));
    RunImageStep();
}

void CSimSession::HandleFlashUpReq() {
    Record([](SimSessionRecord& record) { ++record.nFlashUpRequests; });
    if (!m_bImageVerified || m_config.eFault == SimFault::NoFlashUpAck) {
        return;
    }
    SendFrame(BuildSimFrame(SIM_SVC_UPGRADE, SIM_FLASH_UP_ACK));
    Record([](SimSessionRecord& record) { record.bFlashUpAcked = true; });
}

void CSimSession::HandleServiceEndInf(const SimFrame& frame) {
    SimServiceEnd end;
    end.bService = frame.abData.empty() ? 0 : frame.abData[0];
    end.bRestartFlag = frame.abData.size() < 2 ? 0 : frame.abData[1];
    Record([&](SimSessionRecord& record) { record.serviceEnd = end; });
    m_eEnd = SimSessionEnd::ServiceEnd;
}
