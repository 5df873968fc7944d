// Whole jobs of dbxfer with its real dialogs against the simulated system: the wizard runs from
// system selection to the Again dialog with the real session thread, the modal dialogs answered by
// expectations, the modeless progress dialog and "File Transferring" window by a script. At the end
// of every test nothing the job left behind (trace file, monitor text, profile) may hold the access
// word or the administrator password.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbtool/gui/DbWizard.h"
#include "sim/SimSystem.h"
#include "tests/gui/WizardSteps.h"

using Bytes = std::vector<uint8_t>;

inline constexpr char kGuiE2eAccessWord[] = "qmvhex";
inline constexpr char kGuiE2eAdminPassword[] = "Zk7%";
inline constexpr size_t kTkx70ImageSize = 0x80000;
inline constexpr const char* kTkx70Version = "QV66P-A1.20";

class GuiE2eTest : public GuiTest {
protected:
    GuiE2eTest();
    ~GuiE2eTest() override;
    void TearDown() override;

    // A configuration for the model with this fixture's secrets.
    SimConfig SystemConfig(int nSystemType) const;
    // Starts the system on its serial line, points "COM<nPort>" at it and stores the access word.
    void StartSerialSystem(const SimConfig& config, int nPort);
    // Starts the system on its LAN line, at a loopback address of the test's own (Address()).
    void StartLanSystem(SimConfig config);

    std::filesystem::path DbFile() const { return m_dir.Path() / "site db.usr"; }
    // The job's file: a valid header with the version text, then the image.
    void WriteUploadFile(const std::string& strVersion, const Bytes& image) const;
    Bytes FileBytes() const;
    std::string TraceText() const;
    // The monitor's whole text (the model's, with its "\r\n" line ends).
    const std::string& MonitorText() { return m_wizard.Progress().m_monitorText.Text(); }

    CProgressInfoDlg* Progress() { return ShownProgress(m_wizard); }

    CDbWizard m_wizard;
    CGuiScript m_script;
    std::unique_ptr<CSimSystem> m_pSim;
};

// The two steps after Quit of a job that is to be aborted: Yes in the Quit confirmation, then the
// confirmation gone and the abort flag set.
CGuiScript& ThenConfirmQuitWithYes(CGuiScript& script);

Bytes RandomBytes(size_t nSize, uint32_t dwSeed);
// Each text occurs in strText, one after another (others may stand between).
::testing::AssertionResult HoldsInOrder(const std::string& strText, const std::vector<std::string>& texts);
