// The updater's resources: its window template, program icon, tray menu and version.
#include <windows.h>

#include "resource.h"

RES_EMBEDDED(tovik_icon);
RES_EMBEDDED(tovik_manifest);

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const ResDialogItem kTovikItems[] = {
    {WC_BUTTONW, L"", -1, kChild | BS_GROUPBOX, 0, 7, 3, 182, 29},
    {WC_STATICW, L"", IDC_STATIC_STATUS, kChild | SS_LEFT, 0, 16, 16, 163, 8},
    {WC_BUTTONW, L"更新特征", -1, kChild | BS_GROUPBOX, 0, 7, 37, 182, 147},
    {WC_EDITW, L"", IDC_EDIT_NOTES, kChild | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_READONLY, 0, 13, 50,
     170, 128},
    {WC_BUTTONW, L"退出", IDC_BTN_EXIT, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 19, 193, 70, 14},
    {WC_BUTTONW, L"升级", IDC_BTN_UPGRADE, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 100, 194, 77, 14},
    {PROGRESS_CLASSW, L"", IDC_PROGRESS_DOWNLOAD, kChild | WS_BORDER, 0, 15, 12, 167, 14},
    {WC_STATICW, L"", IDC_STATIC_PERCENT, kChild | SS_CENTER, 0, 78, 16, 41, 8},
};

const ResDialog kDialogs[] = {
    {IDD_TOVIK_DIALOG, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
     WS_EX_APPWINDOW, L"Orlo通迅录管理器升级程序", L"MS Shell Dlg", 8, 0, 0, 196, 215,
     RES_ITEMS(kTovikItems)},
};

const ResMenuItem kTrayMenuItems[] = {
    {0, MF_POPUP, 0, L"Tovik"},
    {1, MF_STRING, ID_TRAY_CLOSE, L"关闭"},
    {1, MF_STRING, ID_TRAY_SHOW, L"显示升级窗口"},
};

const ResMenu kMenus[] = {
    {IDR_TRAY_MENU, RES_ITEMS(kTrayMenuItems)},
};

const ResBinary kBinaries[] = {
    {RT_GROUP_ICON, IDR_MAINFRAME, RES_BYTES(tovik_icon)},
    {RT_MANIFEST, 1, RES_BYTES(tovik_manifest)},
};

const ResVersionString kVersionStrings[] = {
    {L"FileDescription", L"Tovik"},      {L"FileVersion", L"1.0.0.1"}, {L"InternalName", L"Tovik.exe"},
    {L"OriginalFilename", L"Tovik.exe"}, {L"ProductName", L"Tovik"},   {L"ProductVersion", L"1.0.0.1"},
};

const ResVersion kVersion = {{1, 0, 0, 1}, {1, 0, 0, 1}, RES_ITEMS(kVersionStrings)};

const ResourceTable kTable = {RES_LIST(kDialogs), RES_LIST(kMenus), {}, RES_LIST(kBinaries), &kVersion};

ResourceTableRegistrar g_registrar(kTable);

}  // namespace
