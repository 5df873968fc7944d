#include "sim/SimLine.h"

#include "sim/SimPtyLine.h"

std::unique_ptr<CSimLine> MakeSimLine(const SimConfig& config, std::string& strError) {
    switch (config.eLink) {
        case SimLinkKind::Serial: {
            auto pLine = std::make_unique<CSimPtyLine>(config);
            if (!pLine->Open(strError)) {
                return nullptr;
            }
            return pLine;
        }
    }
    strError = "unknown line";
    return nullptr;
}
