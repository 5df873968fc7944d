#include "tests/isdn/IsdnSessionFixture.h"

#include <algorithm>
#include <fstream>

#include "isdn/ConnectionHooks.h"
#include "isdn/IsdnDbSession.h"
#include "isdn/IsdnSettings.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "sim/SimImage.h"
#include "tests/support/TextFiles.h"

namespace {

std::filesystem::path NewestWithExtension(const std::filesystem::path& folder, const std::string& strExtension) {
    std::filesystem::path newest;
    if (!std::filesystem::exists(folder)) {
        return newest;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == strExtension &&
            (newest.empty() || entry.last_write_time() >= std::filesystem::last_write_time(newest))) {
            newest = entry.path();
        }
    }
    return newest;
}

}  // namespace

IsdnSessionFixture::IsdnSessionFixture() : m_trace(m_dir.Path().string(), "12161510") {
    SetFrontEnd(&m_frontEnd);
    WriteProfileInt(kProfConnectionType, CONN_ISDN);
    WriteProfileInt(kProfSystemType, SYS_TKX70);
    g_strDBFileName.Set(DbFile().string());
    g_abAdminPassword.Set(AdminPassword{kPassword[0], kPassword[1], kPassword[2], kPassword[3]});
    m_system.abPassword.assign(std::begin(kPassword), std::end(kPassword));
    g_bUserAbort.store(false);
}

IsdnSessionFixture::~IsdnSessionFixture() {
    SetFrontEnd(nullptr);
    g_bUserAbort.store(false);
    g_ReceiveQueue.Reset(kReceiveQueueSize);
}

int IsdnSessionFixture::RunJob(int nUpDownSelect, int nResetCheck, int nDbRange) {
    std::filesystem::remove_all(m_dir.Path() / "Trace");
    WriteProfileInt(kProfUpDownSelect, nUpDownSelect);
    WriteProfileInt(kProfDBRange, nDbRange);
    g_nUpDownSelect.store(nUpDownSelect);
    g_nResetCheck.store(nResetCheck);
    if (beforeJob) {
        beforeJob();
    }
    return ISDN_RunSession();
}

void IsdnSessionFixture::WriteUploadFile(const Bytes& body) {
    CDbFileHeader header(DbFile().string());
    ASSERT_TRUE(header.MakeHeader(kDbProductText, m_system.strVersion, header.m_dwBaseAddress, header.m_dwMaxDBSize));
    std::ofstream(DbFile(), std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}

IsdnSessionFixture::Bytes IsdnSessionFixture::FileBytes() const {
    const std::string strFile = ReadText(DbFile());
    return Bytes(strFile.begin(), strFile.end());
}

void IsdnSessionFixture::ExpectFileMatchesImage(int nDbRange) const {
    const Bytes file = FileBytes();
    int nCount = 0;
    ASSERT_TRUE(CDbFileHeader::GetBlockCount(nDbRange, nCount));
    ASSERT_GT(nCount, 0);
    for (int i = 0; i < nCount; ++i) {
        uint32_t dwAddress = 0;
        uint32_t dwSize = 0;
        ASSERT_TRUE(CDbFileHeader::GetBlockAddress(nDbRange, dwAddress, i));
        ASSERT_TRUE(CDbFileHeader::GetBlockSize(nDbRange, dwSize, i));
        const size_t nOffset = DB_HEADER_SIZE + dwAddress - m_system.BaseAddress();
        ASSERT_GE(file.size(), nOffset + dwSize) << "block " << i;
        const Bytes image = m_system.Image().Read(dwAddress, dwSize);
        ASSERT_EQ(image.size(), dwSize);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + long(nOffset))) << "block " << i;
    }
}

std::string IsdnSessionFixture::ProtocolText() const {
    const std::filesystem::path path = NewestWithExtension(m_dir.Path() / "Trace", ".prt");
    return path.empty() ? std::string() : ReadText(path);
}

std::string IsdnSessionFixture::PacketLogText() const {
    const std::filesystem::path path = NewestWithExtension(m_dir.Path() / "Trace", ".001");
    return path.empty() ? std::string() : ReadText(path);
}

uint8_t IsdnSessionFixture::FileFlag1() const {
    uint8_t byFlag1 = 0;
    CDbFileHeader(DbFile().string()).ReadFlag1(byFlag1);
    return byFlag1;
}
