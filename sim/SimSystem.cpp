#include "sim/SimSystem.h"

#include <utility>

#include "sim/SimLine.h"
#include "sim/SimModels.h"
#include "sim/SimSession.h"

CSimSystem::CSimSystem(SimConfig config) : m_config(std::move(config)) {}

CSimSystem::~CSimSystem() { Stop(); }

bool CSimSystem::Start(std::string& strError) {
    if (m_thread.joinable()) {
        strError = "the system runs already";
        return false;
    }
    strError = ValidateSimConfig(m_config);
    if (!strError.empty()) {
        return false;
    }
    const SimModel& model = *FindSimModel(m_config.nSystemType);
    if (m_config.strImageFile.empty()) {
        m_image.Generate(model, m_config.dwImageSeed);
    } else if (!m_image.Load(model, m_config.strImageFile, strError)) {
        return false;
    }
    m_pLine = MakeSimLine(m_config, strError);
    if (!m_pLine) {
        return false;
    }
    m_strAddress = m_pLine->Address();
    m_bStop = false;
    m_bServing = true;
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void CSimSystem::Stop() {
    m_bStop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_pLine.reset();
    m_bServing = false;
}

void CSimSystem::Serve() {
    while (!m_bStop.load()) {
        CSimStream* pStream = m_pLine->WaitForPeer(SimMilliseconds(100));
        if (!pStream) {
            continue;
        }
        CSimSession session(m_config, *m_pLine, *pStream, m_image, m_recorder, m_bStop, m_bLineLossCued);
        const SimSessionEnd eEnd = session.Run();
        // The line is made ready for the next job before the job's end is told, so a PC that starts
        // its next job as soon as it learns of the end finds the line ready.
        m_pLine->EndJob(eEnd);
        m_recorder.EndSession(eEnd);
        if (eEnd == SimSessionEnd::LineDropped) {
            break;
        }
    }
    m_bServing = false;
}

uint64_t CSimSystem::UsbSetupPackets() const { return m_pLine ? m_pLine->SetupPackets() : 0; }

uint64_t CSimSystem::UsbUnannouncedFrames() const { return m_pLine ? m_pLine->UnannouncedFrames() : 0; }
