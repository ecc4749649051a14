// The resource table of the picture control's test program: a dialog that hosts the
// control, and the loading animation as a "GIF" resource.
#include <windows.h>

#include "resource.h"

RES_EMBEDDED(art_spinner);

namespace {

const ResDialogItem kHostItems[] = {
    {WC_STATICW, L"", IDC_PICTURE, WS_VISIBLE | SS_LEFT, 0, 10, 10, 20, 20},
};

const ResDialog kDialogs[] = {
    {IDD_PICTURE_HOST, WS_POPUP | WS_VISIBLE | DS_SETFONT, WS_EX_APPWINDOW, L"", L"MS Shell Dlg", 8, 0, 0,
     120, 90, RES_ITEMS(kHostItems)},
};

const ResBinary kBinaries[] = {
    {L"GIF", IDR_SPINNER, RES_BYTES(art_spinner)},
};

const ResourceTable kTable = {RES_LIST(kDialogs), {}, {}, RES_LIST(kBinaries), nullptr};
ResourceTableRegistrar g_registrar(kTable);

}  // namespace
