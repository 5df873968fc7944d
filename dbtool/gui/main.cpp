#include "dbtool/gui/TransferApp.h"

wxIMPLEMENT_APP(CTransferApp);
