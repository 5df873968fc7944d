// What the ISDN Settings dialog edits, without widgets: the trace level, and a retry count and a
// waiting time for each kind of wait, loaded from and stored into g_IsdnSettings. Changing the
// retries or waits to anything but the values in effect or the defaults needs the user's
// confirmation.
#pragma once

#include <array>

enum IsdnWaitRow : int { RowLineConnection, RowNegotiation, RowChecksum, RowDataTransfer, RowLineDisconnection,
                         RowOthers, kIsdnWaitRows };

inline constexpr int kMaxRetryCount = 10;   // retry items "0" to "10"
inline constexpr int kMaxWaitSeconds = 60;  // waiting-time items "1" to "60"

struct IsdnSettingsMembers {
    int nTraceLevel = -1;                       // 0, 1, 2: the selected radio
    std::array<int, kIsdnWaitRows> anRetry{};   // the count, the retry combo's index
    std::array<int, kIsdnWaitRows> anWaitIndex{};  // seconds - 1, the waiting-time combo's index

    bool operator==(const IsdnSettingsMembers&) const = default;
};

class CIsdnSettingsForm {
public:
    IsdnSettingsMembers members;

    void LoadSettings();
    void StoreSettings() const;
    void SetDefaultValues();
    bool IsDefaultValues() const;
    bool IsOnlyTraceLevelChanged() const;
    // OK's rule: values that are those in effect or the defaults are stored without a question.
    bool NeedsConfirmation() const { return !IsOnlyTraceLevelChanged() && !IsDefaultValues(); }
};
