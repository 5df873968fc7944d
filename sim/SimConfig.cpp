#include "sim/SimConfig.h"

#include <algorithm>
#include <utility>

#include "sim/SimModels.h"
#include "sim/SimTcpLine.h"

namespace {

// VERSION_INF must fit the PC's 64-byte frame buffer: LEN + 5 bytes.
constexpr size_t kMaxVersionLength = 59;

constexpr std::pair<SimFault, const char*> kFaultNames[] = {
    {SimFault::None, "none"},
    {SimFault::NoNegoStart, "no-nego-start"},
    {SimFault::WrongPassword, "wrong-password"},
    {SimFault::RefuseService, "refuse-service"},
    {SimFault::Silence, "silence"},
    {SimFault::ForeignVersion, "foreign-version"},
    {SimFault::Garbage, "garbage"},
    {SimFault::StxNoise, "stx-noise"},
    {SimFault::SplitBytes, "split-bytes"},
    {SimFault::LineLostClose, "line-lost-close"},
    {SimFault::LineLostKillPeer, "line-lost-kill-peer"},
    {SimFault::PeerAborts, "peer-aborts"},
    {SimFault::Echo, "echo"},
    {SimFault::ConnectRefused, "connect-refused"},
    {SimFault::NoAnswer, "no-answer"},
    {SimFault::DataClosedEarly, "data-closed-early"},
    {SimFault::DataClosedAfterLast, "data-closed-after-last"},
    {SimFault::AlwaysNack, "always-nack"},
    {SimFault::NoBootAnswer, "no-boot-answer"},
    {SimFault::BootNack, "boot-nack"},
    {SimFault::NoFlashUpAck, "no-flash-up-ack"},
    {SimFault::NoRestartAck, "no-restart-ack"},
    {SimFault::ClosedAtVerify, "closed-at-verify"},
    {SimFault::NackOnce, "nack-once"},
    {SimFault::WrongRestartAck, "wrong-restart-ack"},
    {SimFault::UsbSplitPrompt, "usb-split-prompt"},
    {SimFault::UsbLenTooLong, "usb-len-too-long"},
    {SimFault::UsbRemovedAtAccess, "usb-removed-at-access"},
    {SimFault::UsbRemovedAtNegotiation, "usb-removed-at-negotiation"},
    {SimFault::UsbShortRead, "usb-short-read"},
};

constexpr std::pair<SimStep, const char*> kStepNames[] = {
    {SimStep::Prompt, "prompt"},     {SimStep::Access, "access"},     {SimStep::Password, "password"},
    {SimStep::Service, "service"},   {SimStep::Version, "version"},   {SimStep::Database, "database"},
    {SimStep::Start, "start"},       {SimStep::Data, "data"},
};

constexpr std::pair<SimModemAnswer, const char*> kModemAnswerNames[] = {
    {SimModemAnswer::Connect, "connect"},
    {SimModemAnswer::Busy, "busy"},
    {SimModemAnswer::NoCarrier, "no-carrier"},
    {SimModemAnswer::Silence, "silence"},
};

template <typename Enum, size_t N>
std::optional<Enum> FindByName(const std::pair<Enum, const char*> (&table)[N], const std::string& strName) {
    for (const auto& [value, szName] : table) {
        if (strName == szName) {
            return value;
        }
    }
    return std::nullopt;
}

template <typename Enum, size_t N>
const char* NameOf(const std::pair<Enum, const char*> (&table)[N], Enum value) {
    for (const auto& [entry, szName] : table) {
        if (entry == value) {
            return szName;
        }
    }
    return "?";
}

}  // namespace

bool IsValidSimAccessWord(const std::string& strWord) {
    return strWord.size() == 6 && std::all_of(strWord.begin(), strWord.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string SimVersionText(const SimConfig& config) {
    if (!config.strVersion.empty()) {
        return config.strVersion;
    }
    const SimModel* pModel = FindSimModel(config.nSystemType);
    return pModel ? pModel->szVersion : "";
}

std::string ValidateSimConfig(const SimConfig& config) {
    if (!FindSimModel(config.nSystemType)) {
        return "the System Type must be 0 to 6";
    }
    if (SimVersionText(config).size() > kMaxVersionLength) {
        return "the version text is longer than 59 characters";
    }
    if (config.eLink != SimLinkKind::Lan && !IsValidSimAccessWord(config.strAccessWord)) {
        return "the access word must be six lower-case letters";
    }
    if (config.eLink == SimLinkKind::Lan && !IsSimLoopbackAddress(config.strLanAddress)) {
        return "the LAN address must be an address of 127.0.0.0/8";
    }
    if (config.eLink == SimLinkKind::Usb && (config.strUsbEndpoint.empty() || config.strUsbEndpoint.size() > 100)) {
        return "the USB endpoint must be a socket path of at most 100 characters";
    }
    if (config.splitPause.count() < 0 || config.senderStartPause.count() < 0 || config.promptPause.count() < 0 ||
        config.peerTimeLimit.count() <= 0) {
        return "the pauses and time limits must be positive";
    }
    return "";
}

std::optional<SimFault> ParseSimFault(const std::string& strName) { return FindByName(kFaultNames, strName); }
std::optional<SimStep> ParseSimStep(const std::string& strName) { return FindByName(kStepNames, strName); }
const char* SimFaultName(SimFault eFault) { return NameOf(kFaultNames, eFault); }
const char* SimStepName(SimStep eStep) { return NameOf(kStepNames, eStep); }
std::optional<SimModemAnswer> ParseSimModemAnswer(const std::string& strName) {
    return FindByName(kModemAnswerNames, strName);
}
