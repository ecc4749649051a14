// The resource table of the window test program.
#include <windows.h>

#include "resource.h"

RES_EMBEDDED(art_background);
RES_EMBEDDED(art_skin);
RES_EMBEDDED(art_skin_disabled);
RES_EMBEDDED(art_picture);
RES_EMBEDDED(art_app);

namespace {

const ResDialogItem kControls[] = {
    {WC_BUTTONW, L"", IDC_SKIN, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 10, 10, 10, 10},
    {WC_STATICW, MAKEINTRESOURCEW(IDB_PICTURE), IDC_PICTURE, WS_VISIBLE | SS_BITMAP, 0, 60, 10, 30, 20},
    {WC_STATICW, L"Transparent label text", IDC_LABEL, WS_VISIBLE | SS_LEFT, 0, 10, 40, 200, 16},
    {WC_BUTTONW, L"Push", IDC_PUSH, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 10, 70, 50, 14},
    {WC_EDITW, L"single", IDC_EDIT, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 70, 70, 80, 14},
    {WC_EDITW, L"secret", IDC_PASSWORD, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 0,
     160, 70, 80, 14},
    {WC_EDITW, L"", IDC_NOTES,
     WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 10,
     95, 120, 50},
    {PROGRESS_CLASSW, L"", IDC_PROGRESS, WS_VISIBLE | WS_BORDER, 0, 140, 95, 110, 12},
    {WC_BUTTONW, L"分组", IDC_STATIC, WS_VISIBLE | BS_GROUPBOX, 0, 140, 115, 110, 40},
    {WC_STATICW, L"Plain static", IDC_TEXT, WS_VISIBLE | SS_LEFT, 0, 150, 130, 90, 8},
    {WC_STATICW, MAKEINTRESOURCEW(IDI_APP), IDC_ICON, WS_VISIBLE | SS_ICON, 0, 230, 10, 21, 20},
};

const ResDialogItem kSimple[] = {
    {WC_BUTTONW, L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 10, 50, 14},
};

const ResDialogItem kChild[] = {
    {WC_STATICW, L"child", IDC_CHILD_TEXT, WS_VISIBLE | SS_LEFT, 0, 2, 2, 40, 8},
};

const ResDialog kDialogs[] = {
    {IDD_CHILD, WS_CHILD | DS_CONTROL | DS_SETFONT, 0, L"", L"MS Shell Dlg", 8, 0, 0, 60, 20,
     RES_ITEMS(kChild)},
    {IDD_CONTROLS, WS_POPUP | WS_VISIBLE | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, WS_EX_APPWINDOW, L"",
     L"MS Shell Dlg", 8, 0, 0, 266, 184, RES_ITEMS(kControls)},
    {IDD_SIMPLE, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME, 0, L"Simple",
     L"MS Shell Dlg", 8, 0, 0, 120, 40, RES_ITEMS(kSimple)},
};

const ResMenuItem kTrayMenu[] = {
    {0, MF_POPUP, 0, L"Tray"},
    {1, MF_STRING, ID_TRAY_CLOSE, L"关闭"},
    {1, MF_STRING, ID_TRAY_SHOW, L"显示窗口"},
};
const ResMenu kMenus[] = {{IDR_TRAYMENU, RES_ITEMS(kTrayMenu)}};

const ResString kStrings[] = {{IDS_ABOUT, L"关于(&A)..."}};

const ResBinary kBinaries[] = {
    {RT_BITMAP, IDB_BACKGROUND, RES_BYTES(art_background)},
    {RT_BITMAP, IDB_SKIN, RES_BYTES(art_skin)},
    {RT_BITMAP, IDB_SKIN_DISABLED, RES_BYTES(art_skin_disabled)},
    {RT_BITMAP, IDB_PICTURE, RES_BYTES(art_picture)},
    {RT_GROUP_ICON, IDI_APP, RES_BYTES(art_app)},
    {L"GIF", 158, RES_BYTES(art_picture)},
};

const ResVersionString kVersionStrings[] = {{L"ProductName", L"WindowTest"}};
const ResVersion kVersion = {{1, 0, 0, 1}, {1, 0, 0, 1}, RES_ITEMS(kVersionStrings)};

const ResourceTable kTable = {RES_LIST(kDialogs), RES_LIST(kMenus), RES_LIST(kStrings), RES_LIST(kBinaries),
                              &kVersion};
ResourceTableRegistrar g_registrar(kTable);

}  // namespace
