#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isdn/CapiMessage.h"
#include "isdn/CapiNames.h"
#include "isdn/CapiTrace.h"
#include "isdn/ConnectionManager.h"
#include "isdn/IsdnFiles.h"
#include "isdn/IsdnSettings.h"
#include "isdn/ProtocolOutput.h"
#include "tests/isdn/IsdnFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A PASSWORD_REQ frame carrying the password "Qj7z".
const Bytes kPasswordReq = {0x02, 0x10, 0x18, 0x04, 'Q', 'j', '7', 'z', 0x03};

// A parameter line of a message trace: indented by depth, the name padded to 32 - depth.
std::string ParamLine(int nDepth, const std::string& strName, const std::string& strRest) {
    return std::string(size_t(1 + nDepth), ' ') + strName + std::string(size_t(32 - nDepth) - strName.size(), ' ') +
           strRest + "\n";
}

class ProtocolFileTest : public IsdnFixture {
protected:
    ~ProtocolFileTest() override { CloseProtocolFile(); }

    // One whole call at the trace level: register, connect, the password frame, the network's
    // clearing; returns the protocol file's text.
    std::string RunCallAtLevel(int nTraceLevel, const Bytes& block = kPasswordReq) {
        SetTraceSwitches(nTraceLevel);
        g_bListenConfirmed = g_bDataConfirmed = g_bB3Connected = g_bLineDisconnected = false;
        const std::string strBase = MakeIsdnTraceBase(m_dir.Path().string(), 1, 2, nTraceLevel);
        EXPECT_TRUE(OpenProtocolFile(strBase));
        EXPECT_TRUE(RegisterAndListen());
        EXPECT_TRUE(ConnectCall());
        EXPECT_EQ(SendData_h(g_anConnId[0], block.data(), block.size(), 1), 0u);
        PollUntil([] { return g_bDataConfirmed; });
        m_controller.ClearCall(0x3490);
        PollUntil([] { return g_bLineDisconnected; });
        ReleaseCAPI();
        CloseProtocolFile();
        std::string strText = ReadText(strBase + ".prt");
        return strText;
    }

    CTempDir m_dir;
};

TEST_F(ProtocolFileTest, EachTraceLevelWritesItsLinesAndNeverThePassword) {
    struct Case {
        int nLevel;
        bool bPutLines;  // "Put CAPI message" and "Get CAPI message"
        bool bTraces;    // decoded message traces with their Reason lines
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, false}, {7, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nLevel);
        const std::string strText = RunCallAtLevel(c.nLevel);
        EXPECT_EQ(strText.find("\nPut CAPI message : DATA_B3.REQ\n") != std::string::npos, c.bPutLines);
        EXPECT_EQ(strText.find("\nGet CAPI message : CONNECT_B3_ACTIVE.IND\n") != std::string::npos, c.bPutLines);
        EXPECT_EQ(strText.find("\nDATA_B3_REQ                ID=001 #0x0000 LEN=0030") != std::string::npos, c.bTraces);
        EXPECT_EQ(strText.find("\n  Reason 0x3490: Normal call clearing\n") != std::string::npos, c.bTraces);
        if (c.bTraces) {
            // The data line shows the frame without the four password bytes, and no address.
            EXPECT_NE(strText.find(ParamLine(1, "Data", " = <02 10 18 04 03>")), std::string::npos);
            EXPECT_EQ(strText.find("Data64"), std::string::npos);
            EXPECT_NE(strText.find(ParamLine(1, "AdditionalInfo", "") + ParamLine(2, "BChannelinformation", " = default")),
                      std::string::npos);
        }
        for (const char* szPassword : {"Qj7z", "51 6a 37 7a", "516a377a"}) {
            EXPECT_EQ(strText.find(szPassword), std::string::npos) << szPassword;
        }
    }
}

TEST_F(ProtocolFileTest, OnlyAPasswordFrameAtTheBlockStartLosesItsPasswordBytes) {
    struct Case {
        const char* szName;
        Bytes block;
        const char* szDataLine;
    };
    const Case cases[] = {
        {"password of four bytes", kPasswordReq, " = <02 10 18 04 03>"},
        {"no password", {0x02, 0x10, 0x18, 0x00, 0x03}, " = <02 10 18 00 03>"},
        {"the password frame's bytes inside a data packet",
         {0x02, 0x12, 0x15, 0x00, 0x02, 0x10, 0x18, 0x04, 'A', 'B', 'C', 'D', 0x03},
         " = <02 12 15 00 02 10 18 04>ABCD<03>"},
        {"the password frame's bytes behind another frame's start",
         {0x02, 0x10, 0x14, 0x02, 0x10, 0x18, 0x04, 'W', 'X', 'Y', 'Z', 0x03}, " = <02 10 14 02 10 18 04>WXYZ<03>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string strText = RunCallAtLevel(0, c.block);
        EXPECT_NE(strText.find(ParamLine(1, "Data", c.szDataLine)), std::string::npos) << strText.substr(0, 3000);
    }
}

TEST_F(ProtocolFileTest, MessageTraceLayout) {
    const std::string strBase = (m_dir.Path() / "layout").string();
    ASSERT_TRUE(OpenProtocolFile(strBase));
    // DATA_B3_CONF: NCCI, DataHandle, Info 0x3008; then an empty and a composed AdditionalInfo.
    const uint8_t abConf[] = {0x10, 0x00, 0x01, 0x00, 0x86, 0x81, 0x07, 0x00, 0x01, 0x01, 0x01, 0x00,
                              0x05, 0x00, 0x08, 0x30};
    TraceCapiMessage(abConf, sizeof abConf, nullptr, 0);
    const uint8_t abDefault[] = {0x0D, 0x00, 0x01, 0x00, 0x04, 0x80, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
    TraceCapiMessage(abDefault, sizeof abDefault, nullptr, 0);
    CloseProtocolFile();
    const std::string strText = ReadText(strBase + ".prt");
    EXPECT_NE(strText.find("\nDATA_B3_CONF               ID=001 #0x0007 LEN=0016     "), std::string::npos);
    EXPECT_NE(strText.find("\n  Controller/PLCI/NCCI            = 0x00010101\n"
                           "  DataHandle                      = 0x0005\n"
                           "  Info                            = 0x3008\n"
                           "  Info 0x3008: NCPI not supported\n"),
              std::string::npos);
    EXPECT_NE(strText.find("\n  AdditionalInfo                  = default\n"), std::string::npos);
}

TEST_F(ProtocolFileTest, TraceBytesAndALongTraceStayWithinTheBuffer) {
    const std::string strBase = (m_dir.Path() / "bytes").string();
    ASSERT_TRUE(OpenProtocolFile(strBase));
    const uint8_t abBytes[] = {0x41, 0x42, 0x00, 0xFF, 0x43};
    ProtocolBeginText();
    TraceBytes(abBytes, sizeof abBytes);
    ProtocolHandOut(PROTOCOL_KIND_TEXT, nullptr, 0);

    // A long-form NCPI of 4000 bytes that print as three characters each: more than the buffer holds.
    Bytes wire = {0, 0, 0x01, 0x00, 0x82, 0x80, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xA0, 0x0F};
    wire.insert(wire.end(), 4000, 0x01);
    wire[0] = uint8_t(wire.size());
    wire[1] = uint8_t(wire.size() >> 8);
    TraceCapiMessage(wire.data(), wire.size(), nullptr, 0);
    ProtocolPrintf("\nafter\n");
    CloseProtocolFile();
    const std::string strText = ReadText(strBase + ".prt");
    EXPECT_EQ(strText.substr(0, 10), "AB<00 ff>C");
    EXPECT_LT(strText.size(), kProtocolTextSize + 100);
    EXPECT_NE(strText.find("\nafter\n"), std::string::npos);
}

TEST(ProtocolOutput, GoesNowhereWhileNoFileIsOpen) {
    CloseProtocolFile();  // nothing open: no harm
    EXPECT_FALSE(IsProtocolOutputOn());
    ProtocolPrintf("lost %d\n", 1);
    EXPECT_FALSE(OpenProtocolFile("/nonexistent-folder/x"));
    EXPECT_FALSE(IsProtocolOutputOn());
    EXPECT_EQ(g_pProtocolFile, nullptr);
}

TEST(InfoValueText, NamesTheValuesOfCapiAndTheNetwork) {
    EXPECT_STREQ(InfoValueText(0x0001), "NCPI not supported by current protocol, NCPI ignored");
    EXPECT_STREQ(InfoValueText(0x1104), "Queue is empty");
    EXPECT_STREQ(InfoValueText(0x1009), InfoValueText(0x1109));
    EXPECT_STREQ(InfoValueText(0x34E2),
                 "Message not compatible with call state or message type non-existent or not implemented");
    EXPECT_STREQ(InfoValueText(0x3484), "No additional information");
    EXPECT_STREQ(InfoValueText(0), "No additional information");
    EXPECT_STREQ(Decode_Command(0x77), "Error: Command undefined in function Decode_Command");
    EXPECT_STREQ(Decode_Sub(0x84), "Error: Subcommand undefined in function Decode_Sub");
}

TEST(IsdnFiles, TraceBaseAndPacketLog) {
    const CTempDir dir;
    const std::string strBase = MakeIsdnTraceBase(dir.Path().string(), 9, 5, 7);
    EXPECT_EQ(strBase, (dir.Path() / "Trace" / "Remote090507").string());
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "Trace"));
    EXPECT_EQ(MakeIsdnTraceBase("", 9, 5, 7), "Remote090507");
    ASSERT_TRUE(OpenPacketLog(strBase));
    ClosePacketLog();
    ClosePacketLog();
    EXPECT_TRUE(std::filesystem::exists(strBase + ".001"));
}

}  // namespace
