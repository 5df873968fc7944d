#include "transfer/FastPathChoice.h"

#include "links/Numbering.h"
#include "transfer/TransferLinkFactory.h"

bool IsFastPathTaken(uint16_t wLinkCode, std::optional<Model> model, const std::string& strVersion) {
    const uint16_t wKind = LinkKindOf(wLinkCode);
    if ((wKind != LINK_LAN && wKind != LINK_USB) || !model) {
        return false;
    }
    if (*model != Model::TKX900 && *model != Model::TKX900Exp && *model != Model::TKX500) {
        return true;
    }
    const char cMark = strVersion.size() > 6 ? strVersion[6] : '\0';
    return cMark != '1' && cMark != '2' && cMark != 'A' && cMark != 'B';
}
