// The image step's tag check on arbitrary file heads: it reads no byte past the ones given, and it
// accepts exactly the inputs of at least eight bytes that begin with the tag.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "upgrade/logic/ImageChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    // A copy of exactly nSize bytes, so that AddressSanitizer sees any read past the end.
    const std::vector<uint8_t> abHead(pData, pData + nSize);
    const bool bTagged = HasImageTag(abHead.data(), abHead.size());
    const bool bExpected =
        nSize >= IMAGE_FILE_TAG.size() && std::memcmp(abHead.data(), IMAGE_FILE_TAG.data(), IMAGE_FILE_TAG.size()) == 0;
    if (bTagged != bExpected) {
        std::abort();
    }
    // The base-name rule of every model on the same bytes as a path.
    const std::string strPath(abHead.begin(), abHead.end());
    const std::string strBaseName = ImageBaseName(strPath);
    if (strBaseName.size() > strPath.size() || strBaseName.find_first_of("/\\:") != std::string::npos) {
        std::abort();
    }
    // A name too short for a rule never fits it: the first three models look at characters 0 and
    // 1, the others at 2 and 3.
    for (Model model : {Model::TKX900, Model::TKX900Exp, Model::TKX500}) {
        if (ImageNameFitsModel(strBaseName, model) && strBaseName.size() < 2) {
            std::abort();
        }
    }
    for (Model model : {Model::TKX70, Model::OpalKoru, Model::TKX80, Model::OpalKoruIp}) {
        if (ImageNameFitsModel(strBaseName, model) && strBaseName.size() < 4) {
            std::abort();
        }
    }
    return 0;
}
