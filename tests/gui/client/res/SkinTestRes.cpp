// The resource table of the skinned-control tests.
#include <windows.h>

#include "resource.h"

RES_EMBEDDED(art_background);
RES_EMBEDDED(art_normal);
RES_EMBEDDED(art_hover);
RES_EMBEDDED(art_pressed);
RES_EMBEDDED(art_disabled);

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const ResDialogItem kItems[] = {
    {WC_BUTTONW, L"", IDC_TEST_BUTTON, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 10, 10, 50, 14},
    {WC_STATICW, L"", IDC_TEST_LABEL, kChild | SS_LEFT, 0, 10, 60, 160, 12},
    {WC_BUTTONW, L"other", IDC_TEST_OTHER, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 140, 100, 50, 14},
};

const ResDialog kDialogs[] = {
    {IDD_SKIN_TEST, DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, L"skin test", L"MS Shell Dlg", 8, 0,
     0, 200, 133, RES_ITEMS(kItems)},
};

const ResBinary kBinaries[] = {
    {RT_BITMAP, IDB_TEST_BACKGROUND, RES_BYTES(art_background)},
    {RT_BITMAP, IDB_TEST_NORMAL, RES_BYTES(art_normal)},
    {RT_BITMAP, IDB_TEST_HOVER, RES_BYTES(art_hover)},
    {RT_BITMAP, IDB_TEST_PRESSED, RES_BYTES(art_pressed)},
    {RT_BITMAP, IDB_TEST_DISABLED, RES_BYTES(art_disabled)},
};

const ResourceTable kTable = {RES_LIST(kDialogs), {}, {}, RES_LIST(kBinaries), {}};

ResourceTableRegistrar g_registrar(kTable);

}  // namespace
