#include "platform/FrontEnd.h"

#include <atomic>

namespace {

class CNoFrontEnd final : public CFrontEnd {
public:
    void Notify(FrontEndNotification) override {}
    int AskMessageBox(const MessageBoxRequest&) override { return IDOK; }
};

CNoFrontEnd g_noFrontEnd;
std::atomic<CFrontEnd*> g_pFrontEnd{&g_noFrontEnd};

}  // namespace

CFrontEnd& GetFrontEnd() { return *g_pFrontEnd.load(); }

void SetFrontEnd(CFrontEnd* frontEnd) { g_pFrontEnd.store(frontEnd != nullptr ? frontEnd : &g_noFrontEnd); }
