#include "upgrade/gui/UpgradeApp.h"

wxIMPLEMENT_APP(CUpgradeApp);
