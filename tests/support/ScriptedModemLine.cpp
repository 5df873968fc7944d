#include "tests/support/ScriptedModemLine.h"

namespace {

// Counts a thread among its record's loss watchers from its first look until the thread ends.
class CLossWatcherPresence {
public:
    ~CLossWatcherPresence() {
        if (m_pRecord) {
            std::lock_guard<std::mutex> lock(m_pRecord->mutex);
            --m_pRecord->nLossWatchers;
        }
    }

    // A call's watch thread looks at that call's line only.
    void Note(const std::shared_ptr<ScriptedModemRecord>& pRecord) {
        if (m_pRecord) {
            return;
        }
        m_pRecord = pRecord;
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        ++m_pRecord->nLossWatchers;
    }

private:
    std::shared_ptr<ScriptedModemRecord> m_pRecord;
};

thread_local CLossWatcherPresence t_lossWatcher;

class CScriptedModemLine final : public CModemLine {
public:
    explicit CScriptedModemLine(std::shared_ptr<ScriptedModemRecord> pRecord) : m_pRecord(std::move(pRecord)) {}

    bool Open(const std::string& strPath, int nMaxRate) override {
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        m_pRecord->strOpenedPath = strPath;
        m_pRecord->nOpenedRate = nMaxRate;
        m_bOpen = m_pRecord->bOpens;
        return m_bOpen;
    }

    bool Dial(const std::string& strNumber) override {
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        m_pRecord->dialled.push_back(strNumber);
        m_tDial = ClockNow();
        return true;
    }

    ModemReply WaitReply(Clock::TimePoint deadline) override {
        std::unique_lock<std::mutex> lock(m_pRecord->mutex);
        Clock::TimePoint tUntil = deadline;
        const bool bScripted = m_nNext < m_pRecord->replies.size();
        if (bScripted) {
            tUntil = std::min(deadline, m_tDial + m_pRecord->replies[m_nNext].after);
        }
        ++m_pRecord->nWaits;
        const bool bCancelled = GetClock().WaitUntil(lock, m_pRecord->cv, tUntil, [this] { return m_bCancelled; });
        m_pRecord->tLastAnswer = ClockNow();
        if (bCancelled) {
            return ModemReply::Cancelled;
        }
        if (bScripted && ClockNow() >= m_tDial + m_pRecord->replies[m_nNext].after) {
            return m_pRecord->replies[m_nNext++].reply;
        }
        return ModemReply::None;
    }

    void Cancel() override {
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        m_bCancelled = true;
        m_pRecord->cv.notify_all();
    }

    bool IsCallLost() override {
        t_lossWatcher.Note(m_pRecord);
        return m_pRecord->bCallLost.load();
    }

    bool DropCall() override {
        Milliseconds takes{0};
        {
            std::lock_guard<std::mutex> lock(m_pRecord->mutex);
            ++m_pRecord->nDrops;
            takes = m_pRecord->dropTakes;
        }
        ClockSleep(takes);
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        ++m_pRecord->nDropsDone;
        return m_pRecord->bDropWorks;
    }

    bool Close() override {
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        if (!m_bOpen) {
            return true;
        }
        m_bOpen = false;
        ++m_pRecord->nCloses;
        return m_pRecord->bCloseWorks;
    }

    int Descriptor() const override { return m_bOpen ? kScriptedModemFd : -1; }

    std::string FailureText() const override {
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        return m_bOpen ? std::string() : m_pRecord->strOpenFailure;
    }

private:
    std::shared_ptr<ScriptedModemRecord> m_pRecord;
    bool m_bOpen = false;
    bool m_bCancelled = false;
    Clock::TimePoint m_tDial;
    size_t m_nNext = 0;
};

}  // namespace

ModemLineFactory ScriptedModemFactory(std::shared_ptr<ScriptedModemRecord> pRecord) {
    return [pRecord]() -> std::unique_ptr<CModemLine> {
        {
            std::lock_guard<std::mutex> lock(pRecord->mutex);
            ++pRecord->nLinesMade;
        }
        return std::make_unique<CScriptedModemLine>(pRecord);
    };
}
