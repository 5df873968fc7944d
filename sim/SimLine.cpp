#include "sim/SimLine.h"

#include "sim/SimModemLine.h"
#include "sim/SimPtyLine.h"
#include "sim/SimTcpLine.h"
#include "sim/SimUsbLine.h"

std::unique_ptr<CSimLine> MakeSimLine(const SimConfig& config, std::string& strError) {
    switch (config.eLink) {
        case SimLinkKind::Serial: {
            auto pLine = std::make_unique<CSimPtyLine>(config);
            if (!pLine->Open(strError)) {
                return nullptr;
            }
            return pLine;
        }
        case SimLinkKind::Lan:
            return MakeSimTcpLine(config, strError);
        case SimLinkKind::Modem:
            return MakeSimModemLine(config, strError);
        case SimLinkKind::Usb:
            return MakeSimUsbLine(config, strError);
    }
    strError = "unknown line";
    return nullptr;
}
