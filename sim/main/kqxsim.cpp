// kqxsim: the simulated telephone system as a program, for the demo. It makes its serial line (a
// pty) and prints "serial <slave path>" on stdout, or with --modem a pty with a simulated AT modem
// in front of the system and prints "modem <slave path>", or with --lan listens on ports 5002 and
// 9777 of a loopback address and prints "lan <address>", or with --usb serves a USB device on a
// socket path and prints "usb <path>", or with --isdn serves libcapi20's remote module on a loopback
// address and port 7599 and prints "isdn <address> <port>"; then it serves jobs until SIGINT or
// SIGTERM, printing one line per ended job. The access word and the administrator password come from a file or the
// environment, never from the command line (which any user can read in the process list), and are
// never printed.
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "sim/SimProtocol.h"
#include "sim/SimRemoteCapi.h"
#include "sim/SimSystem.h"
#include "sim/SimTcpLine.h"

namespace {

constexpr const char* kAccessWordVariable = "KQXSIM_ACCESS_WORD";
constexpr const char* kAdminPasswordVariable = "KQXSIM_ADMIN_PASSWORD";

void PrintUsage() {
    std::cerr << "usage: kqxsim [options]\n"
                 "  --model N                  System Type 0-6 (default 3, TKX-70)\n"
                 "  --version TEXT             version text (default: the model's)\n"
                 "  --image FILE               raw database image (default: pseudo-random content)\n"
                 "  --seed N                   seed of the pseudo-random image (default 1)\n"
                 "  --lan ADDRESS              a LAN line on ports 5002 and 9777 of ADDRESS (127.x.y.z)\n"
                 "  --isdn ADDRESS             a remote CAPI server on port 7599 of ADDRESS (127.x.y.z)\n"
                 "                             instead of the serial line; it has no access word\n"
                 "  --modem ANSWER             a simulated AT modem on the pty, answering a dial with\n"
                 "                             connect, busy, no-carrier or silence\n"
                 "  --usb PATH                 a USB device served on the socket PATH instead of the\n"
                 "                             serial line (the tools' [USBConfiguration] Endpoint; by\n"
                 "                             default $XDG_RUNTIME_DIR/tkx-usb-device, or without it\n"
                 "                             tkx-<uid>/tkx-usb-device in the temporary folder, whose\n"
                 "                             missing folder is made with mode 0700)\n"
                 "  --access-word-file PATH    file holding the six-letter access word\n"
                 "                             (default: the environment variable "
              << kAccessWordVariable
              << ")\n"
                 "  --admin-password-file PATH file holding the four-character administrator password\n"
                 "                             (default: "
              << kAdminPasswordVariable
              << "; neither: the system has none)\n"
                 "  --fault NAME               none, no-nego-start, wrong-password, refuse-service, silence,\n"
                 "                             foreign-version, garbage, stx-noise, split-bytes, line-lost-close,\n"
                 "                             line-lost-kill-peer, peer-aborts, echo; LAN: connect-refused,\n"
                 "                             no-answer, data-closed-early, data-closed-after-last; upgrade:\n"
                 "                             no-restart-ack, closed-at-verify; ISDN upgrade:\n"
                 "                             always-nack, nack-once, wrong-restart-ack, no-flash-up-ack\n"
                 "  --silent-step STEP         where silence begins: prompt, access, password, service,\n"
                 "                             version, database, start, data (default access)\n"
                 "  --line-lost-after BYTES    data-step bytes before the line goes (default: half the block)\n"
                 "  --scratch DIR              where lrzsz runs (default: the temp folder)\n"
                 "  --peer-time-limit SECONDS  the longest one lrzsz run may take (default 120)\n"
                 "  --peer-diagnostics         let lrzsz print its messages on stderr\n";
}

// A secret from a file (its first line) or, without a file, from an environment variable, which is
// then removed so that the lrzsz peers do not inherit it.
std::optional<std::string> ReadSecret(const std::string& strFile, const char* szVariable, std::string& strError) {
    std::string strValue;
    if (!strFile.empty()) {
        std::ifstream file(strFile, std::ios::binary);
        if (!file) {
            strError = "cannot read " + strFile;
            return std::nullopt;
        }
        std::getline(file, strValue);
    } else if (const char* szValue = std::getenv(szVariable)) {
        strValue = szValue;
        ::unsetenv(szVariable);
    } else {
        return std::nullopt;
    }
    while (!strValue.empty() && (strValue.back() == '\r' || strValue.back() == '\n')) {
        strValue.pop_back();
    }
    return strValue;
}

std::optional<long> ParseNumber(const std::string& strText) {
    char* pEnd = nullptr;
    errno = 0;
    const long nValue = std::strtol(strText.c_str(), &pEnd, 0);
    if (strText.empty() || *pEnd != '\0' || errno != 0 || nValue < 0) {
        return std::nullopt;
    }
    return nValue;
}

struct Options {
    SimConfig config;
    std::string strAccessWordFile;
    std::string strAdminPasswordFile;
    std::string strIsdnAddress;  // serve ISDN instead of a serial or LAN line
};

// False with the reason in strError (empty for --help).
bool ParseOptions(int argc, char** argv, Options& options, std::string& strError) {
    SimConfig& config = options.config;
    for (int i = 1; i < argc; ++i) {
        const std::string strOption = argv[i];
        if (strOption == "--help") {
            return false;
        }
        if (strOption == "--peer-diagnostics") {
            config.bPeerDiagnostics = true;
            continue;
        }
        if (i + 1 >= argc) {
            strError = "unknown option or missing value: " + strOption;
            return false;
        }
        const std::string strValue = argv[++i];
        std::optional<long> number;
        if (strOption == "--model" && (number = ParseNumber(strValue))) {
            config.nSystemType = static_cast<int>(*number);
        } else if (strOption == "--isdn") {
            options.strIsdnAddress = strValue;
        } else if (strOption == "--lan") {
            config.eLink = SimLinkKind::Lan;
            config.strLanAddress = strValue;
        } else if (strOption == "--modem" && ParseSimModemAnswer(strValue)) {
            config.eLink = SimLinkKind::Modem;
            config.eModemAnswer = *ParseSimModemAnswer(strValue);
        } else if (strOption == "--usb") {
            config.eLink = SimLinkKind::Usb;
            config.strUsbEndpoint = strValue;
        } else if (strOption == "--version") {
            config.strVersion = strValue;
        } else if (strOption == "--image") {
            config.strImageFile = strValue;
        } else if (strOption == "--seed" && (number = ParseNumber(strValue))) {
            config.dwImageSeed = static_cast<uint32_t>(*number);
        } else if (strOption == "--access-word-file") {
            options.strAccessWordFile = strValue;
        } else if (strOption == "--admin-password-file") {
            options.strAdminPasswordFile = strValue;
        } else if (strOption == "--fault" && ParseSimFault(strValue)) {
            config.eFault = *ParseSimFault(strValue);
        } else if (strOption == "--silent-step" && ParseSimStep(strValue)) {
            config.eSilentStep = *ParseSimStep(strValue);
        } else if (strOption == "--line-lost-after" && (number = ParseNumber(strValue))) {
            config.dwLineLostAfter = static_cast<uint32_t>(*number);
        } else if (strOption == "--scratch") {
            config.strScratchDir = strValue;
        } else if (strOption == "--peer-time-limit" && (number = ParseNumber(strValue)) && *number > 0) {
            config.peerTimeLimit = std::chrono::seconds(*number);
        } else {
            strError = "bad option or value: " + strOption + " " + strValue;
            return false;
        }
    }
    return true;
}

bool ReadSecrets(Options& options, std::string& strError) {
    const auto word = ReadSecret(options.strAccessWordFile, kAccessWordVariable, strError);
    if (!strError.empty()) {
        return false;
    }
    // The LAN line has no access word.
    const bool bNeedsWord = options.config.eLink != SimLinkKind::Lan && options.strIsdnAddress.empty();
    if (bNeedsWord && (!word || !IsValidSimAccessWord(*word))) {
        strError = std::string("the access word (a file given by --access-word-file, or ") + kAccessWordVariable +
                   ") must be six lower-case letters";
        return false;
    }
    options.config.strAccessWord = word.value_or("");
    const auto password = ReadSecret(options.strAdminPasswordFile, kAdminPasswordVariable, strError);
    if (!strError.empty()) {
        return false;
    }
    if (password) {
        if (password->size() != 4) {
            strError = "the administrator password must be four characters";
            return false;
        }
        std::array<uint8_t, 4> abPassword{};
        std::memcpy(abPassword.data(), password->data(), 4);
        options.config.adminPassword = abPassword;
    }
    return true;
}

std::string Hex(uint32_t dwValue) {
    char szText[16];
    std::snprintf(szText, sizeof szText, "0x%X", dwValue);
    return szText;
}

const char* EndText(SimSessionEnd eEnd) {
    switch (eEnd) {
        case SimSessionEnd::Running:
            return "running";
        case SimSessionEnd::ServiceEnd:
            return "service end";
        case SimSessionEnd::LineClosedByPc:
            return "the PC closed the line";
        case SimSessionEnd::LineDropped:
            return "the line was dropped";
        case SimSessionEnd::Stopped:
            return "stopped";
    }
    return "?";
}

// One line about an ended job; it names no secret, only whether each check passed.
std::string Summary(const SimSessionRecord& record, bool bAccessWordStep) {
    std::ostringstream line;
    line << "job ended (" << EndText(record.eEnd) << "): ";
    if (bAccessWordStep) {
        line << "access word " << (record.bAccessWordOk ? "right" : "not accepted");
    } else {
        line << "no access word";
    }
    if (!record.passwordChecks.empty()) {
        line << ", password " << (record.passwordChecks.back().bAccepted ? "accepted" : "refused");
    }
    for (uint8_t bService : record.abServicesAccepted) {
        line << ", service " << Hex(bService);
    }
    for (const SimDataStep& step : record.dataSteps) {
        line << ", block " << Hex(step.block.dwAddress) << "+" << Hex(step.block.dwSize) << " "
             << (step.bService == SIM_SVC_UPLOAD ? "uploaded" : "downloaded") << ": " << step.strOutcome;
    }
    if (record.serviceEnd) {
        line << ", restart flag " << int(record.serviceEnd->bRestartFlag);
    }
    return line.str();
}

// The ISDN system until a stop signal: one line per service end.
int ServeIsdn(const Options& options, const sigset_t& stopSignals) {
    const SimConfig& config = options.config;
    if (!IsSimLoopbackAddress(options.strIsdnAddress) || FindSimModel(config.nSystemType) == nullptr) {
        std::cerr << "kqxsim: --isdn takes a 127.x.y.z address and a model 0-6\n";
        return 2;
    }
    CSimRemoteCapiServer server(options.strIsdnAddress, kSimRemoteCapiPort, config.nSystemType, config.dwImageSeed);
    {
        std::lock_guard<std::mutex> guard(server.Mutex());
        if (!config.strVersion.empty()) {
            server.System().strVersion = config.strVersion;
        }
        ApplySimFault(server.System(), config.eFault, config.nSystemType);
        if (config.adminPassword) {
            server.System().abPassword.assign(config.adminPassword->begin(), config.adminPassword->end());
        }
    }
    std::string strError;
    if (!server.Start(strError)) {
        std::cerr << "kqxsim: " << strError << "\n";
        return 1;
    }
    std::cout << "isdn " << options.strIsdnAddress << " " << kSimRemoteCapiPort << std::endl;
    const timespec slice{0, 200 * 1000 * 1000};
    while (sigtimedwait(&stopSignals, nullptr, &slice) < 0) {
        std::lock_guard<std::mutex> guard(server.Mutex());
        const SimIsdnRecord& record = server.System().Record();
        if (record.bServiceEnded) {
            std::cout << "job ended (service end): service " << Hex(record.byServiceEndService) << ", restart flag "
                      << int(record.byRestartFlag) << std::endl;
            server.System().ClearRecord();
        } else if (record.bFlashed) {
            std::cout << "job ended (flash-up): image of " << record.abUpgradeImage.size() << " bytes" << std::endl;
            server.System().ClearRecord();
        }
    }
    server.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string strError;
    if (!ParseOptions(argc, argv, options, strError)) {
        if (!strError.empty()) {
            std::cerr << "kqxsim: " << strError << "\n";
        }
        PrintUsage();
        return 2;
    }
    if (!ReadSecrets(options, strError)) {
        std::cerr << "kqxsim: " << strError << "\n";
        return 2;
    }
    // The serving thread inherits this mask, so only the wait below takes the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!options.strIsdnAddress.empty()) {
        return ServeIsdn(options, stopSignals);
    }

    CSimSystem sim(options.config);
    if (!sim.Start(strError)) {
        std::cerr << "kqxsim: " << strError << "\n";
        return 1;
    }
    const SimLinkKind eLink = options.config.eLink;
    const char* szLine = eLink == SimLinkKind::Lan     ? "lan "
                         : eLink == SimLinkKind::Modem ? "modem "
                         : eLink == SimLinkKind::Usb   ? "usb "
                                                       : "serial ";
    std::cout << szLine << sim.Address() << std::endl;

    size_t nReported = 0;
    const timespec slice{0, 200 * 1000 * 1000};
    while (sigtimedwait(&stopSignals, nullptr, &slice) < 0) {
        const std::vector<SimSessionRecord> ended = sim.EndedSessions();
        for (; nReported < ended.size(); ++nReported) {
            std::cout << Summary(ended[nReported], eLink != SimLinkKind::Lan) << std::endl;
        }
        if (!sim.IsServing()) {
            std::cerr << "kqxsim: the line has gone; stopping\n";
            break;
        }
    }
    sim.Stop();
    return 0;
}
