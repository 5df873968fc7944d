#include "transfer/FastPathChoice.h"

#include "links/Numbering.h"
#include "transfer/TransferLinkFactory.h"

bool IsFastPathTaken(uint16_t wLinkCode, int nSystemType, const std::string& strVersion) {
    const uint16_t wKind = LinkKindOf(wLinkCode);
    if (wKind != LINK_LAN && wKind != LINK_USB) {
        return false;
    }
    if (nSystemType >= SYS_TKX70 && nSystemType <= SYS_OPALKORUIP) {
        return true;
    }
    if (nSystemType < SYS_TKX900 || nSystemType > SYS_TKX500) {
        return false;
    }
    const char cMark = strVersion.size() > 6 ? strVersion[6] : '\0';
    return cMark != '1' && cMark != '2' && cMark != 'A' && cMark != 'B';
}
