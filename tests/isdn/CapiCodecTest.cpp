#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "isdn/CapiBuilders.h"
#include "isdn/CapiMessage.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(CapiMessage& message) {
    uint8_t abWire[1024];
    const size_t n = EncodeCapiMessage(message, abWire, sizeof abWire);
    return Bytes(abWire, abWire + n);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A struct of n content bytes, in the short or the long form.
Bytes MakeStruct(size_t n, uint8_t byFill, bool bLong = false) {
    Bytes s = bLong ? Bytes{0xFF, uint8_t(n), uint8_t(n >> 8)} : Bytes{uint8_t(n)};
    s.insert(s.end(), n, byFill);
    return s;
}

const uint8_t kCalled123[] = {0x04, 0x80, '1', '2', '3'};
const uint8_t kSubaddress[] = {0x05, 0x80, 0x50, '*', '*', '*'};

struct EncodeCase {
    const char* szName;
    CapiMessage (*build)();
    Bytes expected;
};

CapiMessage ZeroedDisconnectReq() {
    CapiMessage m;
    InitCapiMessage(m, 1, CAPI_DISCONNECT, CAPI_REQ, 0, 0x101);
    return m;
}

CapiMessage ZeroedConnectResp() {
    CapiMessage m;
    InitCapiMessage(m, 1, CAPI_CONNECT, CAPI_RESP, 0x22, 0x201);
    m.B2protocol = 1;
    return m;
}

CapiMessage ConnectReqTo123() {
    CapiMessage m;
    InitCapiMessage(m, 1, CAPI_CONNECT, CAPI_REQ, 3, 1);
    m.CIPValue = 2;
    m.CalledPartyNumber = kCalled123;
    m.CalledPartySubaddress = kSubaddress;
    m.B2protocol = 1;
    return m;
}

CapiMessage ListenReqNoCalls() {
    CapiMessage m;
    InitCapiMessage(m, 1, CAPI_LISTEN, CAPI_REQ, 0, 1);
    m.InfoMask = 8;
    return m;
}

CapiMessage DefaultAdditionalInfo() {
    CapiMessage m = ZeroedDisconnectReq();
    m.AdditionalInfo = MULTI_DEFAULT;
    return m;
}

CapiMessage UndefinedCommand() {
    CapiMessage m;
    InitCapiMessage(m, 1, 0x77, CAPI_REQ, 5, 0x101);
    m.Info = 0x1234;  // no list: not coded
    return m;
}

TEST(CapiEncode, BuildsEachMessageByteForByte) {
    const EncodeCase cases[] = {
        {"zeroed DISCONNECT_REQ", ZeroedDisconnectReq,
         {0x11, 0x00, 0x01, 0x00, 0x04, 0x80, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00}},
        {"CONNECT_RESP with a zeroed BProtocol", ZeroedConnectResp,
         {0x20, 0x00, 0x01, 0x00, 0x02, 0x83, 0x22, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00,
          0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x04, 0x00, 0x00, 0x00, 0x00}},
        {"CONNECT_REQ to 123", ConnectReqTo123,
         {0x2D, 0x00, 0x01, 0x00, 0x02, 0x80, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,
          0x04, 0x80, '1', '2', '3', 0x00, 0x05, 0x80, 0x50, '*', '*', '*', 0x00,
          0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x04, 0x00, 0x00, 0x00, 0x00}},
        {"LISTEN_REQ", ListenReqNoCalls,
         {0x1A, 0x00, 0x01, 0x00, 0x05, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"AdditionalInfo flagged default", DefaultAdditionalInfo,
         {0x0D, 0x00, 0x01, 0x00, 0x04, 0x80, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},
        {"undefined command: header alone", UndefinedCommand, {0x08, 0x00, 0x01, 0x00, 0x77, 0x80, 0x05, 0x00}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.szName);
        CapiMessage m = c.build();
        EXPECT_EQ(Encode(m), c.expected);
    }
}

TEST(CapiEncode, DataB3ReqIsThe30ByteFormWithTheAddressBehindFlags) {
    static_assert(kCapiData64, "the tests run on a 64-bit platform");
    const uint8_t abData[5] = {1, 2, 3, 4, 5};
    CapiMessage m;
    InitCapiMessage(m, 1, CAPI_DATA_B3, CAPI_REQ, 0, 0x10101);
    SetCapiDataPointer(m, abData);
    m.DataLength = 5;
    m.DataHandle = 7;
    const Bytes wire = Encode(m);
    ASSERT_EQ(wire.size(), 30u);
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 22),
              (Bytes{0x1E, 0x00, 0x01, 0x00, 0x86, 0x80, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x05, 0x00, 0x07, 0x00, 0x00, 0x00}));
    uint64_t qAddress = 0;
    std::memcpy(&qAddress, wire.data() + 22, 8);
    EXPECT_EQ(qAddress, reinterpret_cast<uintptr_t>(abData));
}

TEST(CapiEncode, LongFormStructsAndMultiStructsAt254And255Bytes) {
    {
        SCOPED_TRACE("a long-form struct is copied whole");
        const Bytes ncpi = MakeStruct(300, 0xAB, true);
        CapiMessage m;
        InitCapiMessage(m, 1, CAPI_CONNECT_B3, CAPI_REQ, 0, 0x101);
        m.NCPI = ncpi.data();
        const Bytes wire = Encode(m);
        ASSERT_EQ(wire.size(), 8u + 4u + 303u);
        EXPECT_EQ(Bytes(wire.begin() + 12, wire.end()), ncpi);
    }
    // AdditionalInfo's members: one struct of n bytes (1 + n on the wire) and three empty ones.
    struct { size_t nContent; Bytes head; } multi[] = {
        {250, {0xFE}},              // 254 member bytes: the one-byte length
        {251, {0xFF, 0xFF, 0x00}},  // 255: the long form
        {400, {0xFF, 0x96, 0x01}},  // 406, its member itself long
    };
    for (const auto& c : multi) {
        SCOPED_TRACE(c.nContent);
        const Bytes channel = MakeStruct(c.nContent, 0x5A, c.nContent > 254);
        CapiMessage m = ZeroedDisconnectReq();
        m.BChannelinformation = channel.data();
        const Bytes wire = Encode(m);
        const Bytes members = Concat({channel, {0, 0, 0}});
        EXPECT_EQ(wire, Concat({{uint8_t(wire.size()), uint8_t(wire.size() >> 8), 0x01, 0x00, 0x04, 0x80, 0x00, 0x00,
                                 0x01, 0x01, 0x00, 0x00},
                                c.head, members}));
    }
}

TEST(CapiEncode, AMessageThatDoesNotFitIsRefused) {
    const Bytes ncpi = MakeStruct(2000, 0x11, true);
    CapiMessage m;
    InitCapiMessage(m, 1, CAPI_CONNECT_B3, CAPI_REQ, 0, 0x101);
    m.NCPI = ncpi.data();
    uint8_t abSmall[64];
    EXPECT_EQ(EncodeCapiMessage(m, abSmall, sizeof abSmall), 0u);
    EXPECT_EQ(PutCapiMessage(m), CAPI_ILLEGAL_MESSAGE);  // the process buffer is smaller than 2011 bytes
}

TEST(CapiDecode, ReadsEveryParameterInItsPlace) {
    // DATA_B3_IND in the 30-byte form.
    const Bytes dataInd = {0x1E, 0x00, 0x01, 0x00, 0x86, 0x82, 0x34, 0x12, 0x01, 0x01, 0x01, 0x00, 0xAA, 0xBB,
                           0xCC, 0xDD, 0x10, 0x00, 0x05, 0x00, 0x04, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
    CapiMessage m;
    ASSERT_TRUE(DecodeCapiMessage(m, dataInd.data(), dataInd.size()));
    EXPECT_EQ(m.ApplID, 1);
    EXPECT_EQ(m.MessageNumber, 0x1234);
    EXPECT_EQ(m.Address, 0x10101u);
    EXPECT_EQ(m.Data, 0xDDCCBBAAu);
    EXPECT_EQ(m.DataLength, 0x10);
    EXPECT_EQ(m.DataHandle, 5);
    EXPECT_EQ(m.Flags, 4);
    EXPECT_EQ(m.Data64, 0x0807060504030201u);
    EXPECT_EQ(m.nWireLength, 30u);

    // A default AdditionalInfo leaves its members null; a composed one points at each.
    const Bytes defaulted = {0x0D, 0x00, 0x01, 0x00, 0x04, 0x80, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
    DecodeCapiMessage(m, defaulted.data(), defaulted.size());
    EXPECT_EQ(m.AdditionalInfo, MULTI_DEFAULT);
    EXPECT_EQ(m.BChannelinformation, nullptr);
    EXPECT_EQ(m.Facilitydataarray, nullptr);

    const Bytes composed = {0x13, 0x00, 0x01, 0x00, 0x04, 0x80, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                            0x06, 0x01, 0x7E, 0x00, 0x00, 0x01, 0x33};
    DecodeCapiMessage(m, composed.data(), composed.size());
    EXPECT_EQ(m.AdditionalInfo, MULTI_COMPOSE);
    EXPECT_EQ(m.BChannelinformation, composed.data() + 13);
    EXPECT_EQ(m.Keypadfacility, composed.data() + 15);
    EXPECT_EQ(m.Useruserdata, composed.data() + 16);
    EXPECT_EQ(m.Facilitydataarray, composed.data() + 17);
}

TEST(CapiDecode, EncodedMessagesComeBackUnchanged) {
    CapiMessage sent = ConnectReqTo123();
    const Bytes wire = Encode(sent);
    CapiMessage back;
    DecodeCapiMessage(back, wire.data(), wire.size());
    EXPECT_EQ(back.CIPValue, 2);
    EXPECT_EQ(Bytes(back.CalledPartyNumber, back.CalledPartyNumber + 5), Bytes(kCalled123, kCalled123 + 5));
    EXPECT_EQ(Bytes(back.CalledPartySubaddress, back.CalledPartySubaddress + 6), Bytes(kSubaddress, kSubaddress + 6));
    EXPECT_EQ(back.BProtocol, MULTI_COMPOSE);
    EXPECT_EQ(back.B2protocol, 1);
    EXPECT_EQ(back.CallingPartyNumber[0], 0);  // an empty struct decodes to its 0 byte
    EXPECT_EQ(back.AdditionalInfo, MULTI_COMPOSE);
}

TEST(CapiDecode, StopsAtTheMessagesLengthAndAtTheBytesGiven) {
    struct Case {
        const char* szName;
        Bytes wire;
        size_t nGiven;
    };
    const Case cases[] = {
        // DISCONNECT_IND whose length field ends before Reason, though the bytes go on.
        {"length field before the last parameter", {0x0C, 0x00, 0x01, 0x00, 0x04, 0x82, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x90, 0x34}, 14},
        // CONNECT_IND whose calling number claims 200 bytes.
        {"struct longer than the message", {0x10, 0x00, 0x01, 0x00, 0x02, 0x82, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0xC8}, 16},
        // A long-form struct cut inside its u16 length.
        {"long form cut short", {0x0E, 0x00, 0x01, 0x00, 0x82, 0x82, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0xFF, 0x10}, 14},
        // A length field longer than the bytes there are.
        {"fewer bytes than the length field", {0xFF, 0x00, 0x01, 0x00, 0x04, 0x82, 0x00, 0x00, 0x01, 0x01}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // A copy of exactly the bytes given, so that the sanitizers see any read beyond them.
        const std::unique_ptr<uint8_t[]> pExact(new uint8_t[c.nGiven]);
        std::memcpy(pExact.get(), c.wire.data(), c.nGiven);
        CapiMessage m;
        ASSERT_TRUE(DecodeCapiMessage(m, pExact.get(), c.nGiven));
        EXPECT_EQ(m.Reason, 0);
        EXPECT_EQ(m.CallingPartyNumber, nullptr);
        EXPECT_EQ(m.NCPI, nullptr);
    }
    CapiMessage m;
    const uint8_t abShort[5] = {5, 0, 1, 0, 4};
    EXPECT_FALSE(DecodeCapiMessage(m, abShort, sizeof abShort));
}

TEST(CapiTables, UndefinedMessagesHaveNoListAndAreNamedUnknown) {
    EXPECT_EQ(GetParamListIndex(CAPI_DATA_B3, CAPI_REQ), 15);
    EXPECT_EQ(GetParamListIndex(CAPI_CONNECT_B3_T90_ACTIVE, CAPI_RESP), 71);
    EXPECT_STREQ(GetCapiMessageName(CAPI_CONNECT_B3_T90_ACTIVE, CAPI_RESP), "CONNECT_B3_T90_ACTIVE_RESP");
    EXPECT_STREQ(GetCapiMessageName(CAPI_MANUFACTURER, CAPI_IND), "MANUFACTURER_IND");
    struct { uint8_t byCommand, bySub; } undefined[] = {
        {0x00, CAPI_REQ}, {0x06, CAPI_REQ}, {0x7F, CAPI_CONF}, {0x8F, CAPI_IND}, {CAPI_DATA_B3, 0x84},
        {CAPI_DATA_B3, 0x00}, {CAPI_CONNECT_ACTIVE, CAPI_REQ}, {CAPI_LISTEN, CAPI_IND},
    };
    for (const auto& u : undefined) {
        SCOPED_TRACE(testing::Message() << std::hex << int(u.byCommand) << "." << int(u.bySub));
        EXPECT_EQ(GetParamList(u.byCommand, u.bySub), nullptr);
        EXPECT_STREQ(GetCapiMessageName(u.byCommand, u.bySub), "unknown");
    }
}

}  // namespace
