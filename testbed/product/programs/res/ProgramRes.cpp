#include <windows.h>

#include "resource.h"

static const ResDialogItem kProgramItems[] = {
    {WC_STATICW, L"", IDC_NAME, WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 10, 20, 160, 12},
};
static const ResDialog kDialogs[] = {
    {IDD_PROGRAM, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT | DS_CENTER, 0, L"",
     L"MS Shell Dlg", 8, 0, 0, 180, 52, RES_ITEMS(kProgramItems)},
};
static const ResourceTable kTable = {RES_LIST(kDialogs), {}, {}, {}, {}};
static ResourceTableRegistrar g_registrar(kTable);
