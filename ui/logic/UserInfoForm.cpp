#include "ui/logic/UserInfoForm.h"

#include "links/Numbering.h"

std::optional<UserInfoLinkForm> UserInfoLinkFormOf(int nConnectionType) {
    switch (nConnectionType) {
        case CONN_ISDN:
            return UserInfoLinkForm{"ISDN Dial No. :", {true, false, false, true, false, true}};
        case CONN_TCP:
            return UserInfoLinkForm{"IP Address :", {true, false, false, false, false, true}};
        case CONN_SERIAL:
            return UserInfoLinkForm{"Destination No. :", {false, true, true, false, false, true}};
        case CONN_MODEM:
            return UserInfoLinkForm{"Dial No. :", {true, false, false, false, false, true}};
        case CONN_USB:
            return UserInfoLinkForm{"", {false, false, false, false, false, true}};
        default:
            return std::nullopt;
    }
}

std::vector<std::string> BaudItemsOf(std::optional<Model> model) {
    std::vector<std::string> astrItems = {"1200", "2400", "4800", "9600", "19200"};
    if (model == Model::TKX900 || model == Model::TKX900Exp) {
        astrItems.push_back("38400");
    }
    return astrItems;
}
