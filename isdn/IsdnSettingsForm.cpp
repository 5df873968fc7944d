#include "isdn/IsdnSettingsForm.h"

#include "isdn/IsdnSettings.h"

namespace {

struct RowSettings {
    int IsdnSettings::*pRetry;
    int IsdnSettings::*pWait;
};

constexpr RowSettings kRows[kIsdnWaitRows] = {
    {&IsdnSettings::nRetryLineConnection, &IsdnSettings::nWaitLineConnection},
    {&IsdnSettings::nRetryNegotiation, &IsdnSettings::nWaitNegotiation},
    {&IsdnSettings::nRetryChecksum, &IsdnSettings::nWaitChecksum},
    {&IsdnSettings::nRetryDataTransfer, &IsdnSettings::nWaitDataTransfer},
    {&IsdnSettings::nRetryLineDisconnection, &IsdnSettings::nWaitLineDisconnection},
    {&IsdnSettings::nRetryOthers, &IsdnSettings::nWaitOthers},
};

IsdnSettingsMembers MembersOf(const IsdnSettings& settings) {
    IsdnSettingsMembers m;
    m.nTraceLevel = settings.nTraceLevel;
    for (int r = 0; r < kIsdnWaitRows; ++r) {
        m.anRetry[r] = settings.*kRows[r].pRetry;
        m.anWaitIndex[r] = settings.*kRows[r].pWait - 1;
    }
    return m;
}

IsdnSettingsMembers Defaults() { return MembersOf(BuiltInIsdnSettings(GetIsdnToolTraits())); }

bool SameRetriesAndWaits(const IsdnSettingsMembers& a, const IsdnSettingsMembers& b) {
    return a.anRetry == b.anRetry && a.anWaitIndex == b.anWaitIndex;
}

}  // namespace

void CIsdnSettingsForm::LoadSettings() { members = MembersOf(g_IsdnSettings); }

void CIsdnSettingsForm::StoreSettings() const {
    g_IsdnSettings.nTraceLevel = members.nTraceLevel;
    for (int r = 0; r < kIsdnWaitRows; ++r) {
        g_IsdnSettings.*kRows[r].pRetry = members.anRetry[r];
        g_IsdnSettings.*kRows[r].pWait = members.anWaitIndex[r] + 1;
    }
}

void CIsdnSettingsForm::SetDefaultValues() { members = Defaults(); }

bool CIsdnSettingsForm::IsDefaultValues() const { return SameRetriesAndWaits(members, Defaults()); }

bool CIsdnSettingsForm::IsOnlyTraceLevelChanged() const {
    return SameRetriesAndWaits(members, MembersOf(g_IsdnSettings));
}
