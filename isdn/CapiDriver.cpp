#include "isdn/CapiDriver.h"

#include "isdn/LibCapiDriver.h"

namespace {
CCapiDriver* g_pCapiDriver = nullptr;
}

CCapiDriver& GetCapiDriver() {
    static CLibCapiDriver libCapi;
    return g_pCapiDriver != nullptr ? *g_pCapiDriver : libCapi;
}

void SetCapiDriver(CCapiDriver* driver) { g_pCapiDriver = driver; }
