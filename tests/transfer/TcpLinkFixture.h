// A LAN link for the transfer tests: a control thread connected to a plain loopback peer on an
// address of the test's own, the session buffers and the queue fresh, a scratch directory for the
// database file, and a headless front end that records what the transfer shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "links/TcpThread.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TcpTestPeer.h"
#include "tests/support/TempDir.h"

class TcpLinkFixture : public ::testing::Test {
protected:
    TcpLinkFixture() : m_trace(m_dir.Path().string(), "12311202"), m_strHost(FreshLoopbackAddress()), m_control(m_strHost) {
        g_abSendBuffer.Reset(20480);
        g_abRecvBuffer.Reset(32768);
        g_ReceiveQueue.Reset(kReceiveQueueSize);
        g_bQueueMode.store(true);
        g_evTcpSendDone.ResetEvent();
    }
    ~TcpLinkFixture() override { g_bQueueMode.store(false); }

    void SetUp() override {
        ASSERT_TRUE(m_control.IsListening());
        ASSERT_TRUE(TCP_StartThread(m_thread));
        m_thread.SetServer(m_strHost, m_control.Port());
        ASSERT_TRUE(TCP_PostAndWait(m_thread, WM_TCP_CONNECT));
        m_thread.SetBuffers(g_abSendBuffer, g_abRecvBuffer);
        ASSERT_TRUE(m_control.Accept());
    }

    std::string FilePath(const char* szName) const { return (m_dir.Path() / szName).string(); }

    static void WriteFile(const std::string& strPath, const std::vector<uint8_t>& abBytes) {
        std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(abBytes.data()), static_cast<std::streamsize>(abBytes.size()));
    }

    static std::vector<uint8_t> ReadFile(const std::string& strPath) {
        std::ifstream file(strPath, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    bool HasMonitorLine(const std::string& strLine) const {
        for (const std::string& line : m_frontEnd.MonitorLines()) {
            if (line == strLine) {
                return true;
            }
        }
        return false;
    }

    CTempDir m_dir;
    CScopedTraceLocation m_trace;
    CHeadlessFrontEnd m_frontEnd;
    const std::string m_strHost;
    CTcpTestPeer m_control;
    CTCPThread m_thread;
};
