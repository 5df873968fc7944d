#include "transfer/TransferLinkFactory.h"

#include "links/Numbering.h"
#include "transfer/LanTransferLink.h"
#include "transfer/SerialTransferLink.h"
#include "transfer/UsbTransferLink.h"

std::unique_ptr<CTransferLink> MakeTransferLink(uint16_t wLinkCode, const TransferLinkHandle& hLink) {
    switch (LinkKindOf(wLinkCode)) {
        case LINK_ISDN:
            return std::make_unique<CNullTransferLink>();
        case LINK_SERIAL:
        case LINK_MODEM:
            if (hLink.pSerialPort == nullptr) {
                return nullptr;
            }
            return std::make_unique<CSerialTransferLink>(*hLink.pSerialPort, LinkKindOf(wLinkCode) == LINK_MODEM);
        case LINK_LAN:
            if (hLink.pTcpThread == nullptr) {
                return nullptr;
            }
            return std::make_unique<CLanTransferLink>(*hLink.pTcpThread);
        case LINK_USB:
            if (hLink.hUsbDevice == kNoUsbDevice) {
                return nullptr;
            }
            return std::make_unique<CUsbTransferLink>(hLink.hUsbDevice);
        default:
            return nullptr;
    }
}
