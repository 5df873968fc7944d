#include "platform/DeviceOpenError.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Format.h"

std::string DeviceOpenErrorText(const std::string& strPath, int nError) {
    std::string strText = FormatText("Cannot open %s: %s", strPath.c_str(), std::strerror(nError));
    struct stat info {};
    if (nError == EACCES && ::stat(strPath.c_str(), &info) == 0) {
        // Serial devices belong to a group (dialout, as a rule) whose members may open them.
        group entry{};
        group* pGroup = nullptr;
        std::vector<char> buffer(4096);
        if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &pGroup) == 0 && pGroup != nullptr) {
            strText += FormatText(" (the user must be in the group \"%s\")", pGroup->gr_name);
        }
    }
    return strText;
}
