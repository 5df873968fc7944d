// The whole ZMODEM receiver of one database block against a sender whose bytes are the fuzz input,
// sent in turns that each wait for the receiver's next reply: its headers, the ZFILE information
// (name and size text in a sub-packet that may lack its NULs), the data sub-packets and their
// positions. It always ends with one of its result codes, never writes outside the block's stretch
// of the file, and succeeds only with the whole block written.
#include <sys/stat.h>

#include "fuzz/FuzzTransferLink.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "transfer/DbFile.h"
#include "transfer/ZmodemReceiver.h"

namespace {

long long FileLength(const std::filesystem::path& path) {
    struct stat info {};
    FUZZ_CHECK(::stat(path.c_str(), &info) == 0);
    return info.st_size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzSetUp();
    CFuzzInput input(pData, nSize);
    // A small block (1 to 4096 bytes) behind the file's header, as a download writes it.
    const uint32_t dwBlockSize = 1 + (static_cast<uint32_t>(input.TakeByte()) << 4 | input.TakeByte() >> 4);
    const uint8_t byPattern = input.TakeByte();
    const std::filesystem::path path = FuzzScratchDir() / "download.usr";
    const std::vector<uint8_t> header(DB_HEADER_SIZE, 0);
    FuzzWriteFile(path, header.data(), header.size());

    WriteProfileInt(kProfSystemType, SYS_TKX70);
    m_dwDBSize.store(dwBlockSize);
    g_dwDBFileOffset.store(DB_HEADER_SIZE);
    g_hDBFile.Close();

    CFuzzTransferLink link(input.TakeRest(), byPattern, CFuzzTransferLink::Turns::AfterEachWrite);
    CZmodemSession session(link, LINK_SERIAL, CZmodemSession::kModeReceive, path.string());
    ZmodemReceiveThread(session);

    const int nResult = session.Result();
    FUZZ_CHECK(nResult == 0 || nResult == -3 || nResult == -4 || nResult == -5 || nResult == -11);
    FUZZ_CHECK(!g_hDBFile.IsOpen());
    FUZZ_CHECK(session.State().szZFileName.size() <= static_cast<size_t>(kMaxZFileName));
    const long long nLength = FileLength(path);
    FUZZ_CHECK(nLength <= DB_HEADER_SIZE + static_cast<long long>(dwBlockSize));
    if (nResult == 0) {
        FUZZ_CHECK(session.State().lRxFileOffset == dwBlockSize);
        FUZZ_CHECK(nLength == DB_HEADER_SIZE + static_cast<long long>(dwBlockSize));
    }
    return 0;
}
