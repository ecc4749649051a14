// The client's resources: its window templates, placeholder page, pictures, icon, animation, string
// table, version and manifest.
#include <windows.h>

#include "resource.h"

RES_EMBEDDED(art_background);
RES_EMBEDDED(art_close);
RES_EMBEDDED(art_close_hover);
RES_EMBEDDED(art_min);
RES_EMBEDDED(art_min_hover);
RES_EMBEDDED(art_home);
RES_EMBEDDED(art_home_current);
RES_EMBEDDED(art_info);
RES_EMBEDDED(art_info_current);
RES_EMBEDDED(art_editpw);
RES_EMBEDDED(art_editpw_current);
RES_EMBEDDED(art_addweb);
RES_EMBEDDED(art_addweb_current);
RES_EMBEDDED(art_webmgr);
RES_EMBEDDED(art_webmgr_current);
RES_EMBEDDED(art_statmgr);
RES_EMBEDDED(art_statmgr_current);
RES_EMBEDDED(art_onlinecz);
RES_EMBEDDED(art_onlinecz_current);
RES_EMBEDDED(art_czjl);
RES_EMBEDDED(art_czjl_current);
RES_EMBEDDED(art_user);
RES_EMBEDDED(art_chat);
RES_EMBEDDED(art_login);
RES_EMBEDDED(art_logout);
RES_EMBEDDED(art_register);
RES_EMBEDDED(art_login_background);
RES_EMBEDDED(art_login_login);
RES_EMBEDDED(art_login_cancel);
RES_EMBEDDED(art_reg_background);
RES_EMBEDDED(art_icon);
RES_EMBEDDED(art_loading);
RES_EMBEDDED(veltro_manifest);
RES_EMBEDDED(html_webbrowser);

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPush = kChild | WS_TABSTOP | BS_PUSHBUTTON;

const ResDialogItem kAboutItems[] = {
    {WC_STATICW, MAKEINTRESOURCEW(IDR_MAINFRAME), IDC_STATIC, kChild | SS_ICON, 0, 14, 14, 21, 20},
    {WC_STATICW, L"Veltro，1.0 版", IDC_STATIC, kChild | SS_LEFT | SS_NOPREFIX, 0, 42, 14, 114, 8},
    {WC_STATICW, L"版权所有 (C) 2026", IDC_STATIC, kChild | SS_LEFT, 0, 42, 26, 114, 8},
    {WC_BUTTONW, L"确定", IDOK, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 113, 41, 50, 14},
};

// Pixel layout is set by the window itself; these rectangles only have to hold the controls.
const ResDialogItem kVeltroItems[] = {
    {WC_BUTTONW, L"", IDC_BTN_MIN, kPush, 0, 643, 18, 9, 6},
    {WC_BUTTONW, L"", IDC_BTN_CLOSE, kPush, 0, 657, 18, 9, 6},
    {WC_BUTTONW, L"", IDC_BTN_HOME, kPush, 0, 2, 43, 86, 27},
    {WC_BUTTONW, L"", IDC_BTN_INFO, kPush, 0, 2, 70, 86, 27},
    {WC_BUTTONW, L"", IDC_BTN_EDITPW, kPush, 0, 2, 96, 86, 27},
    {WC_BUTTONW, L"", IDC_BTN_ADDWEB, kPush, 0, 2, 123, 86, 27},
    {WC_BUTTONW, L"", IDC_BTN_WEBMGR, kPush, 0, 2, 150, 86, 27},
    {WC_BUTTONW, L"", IDC_BTN_ONLINECZ, kPush, 0, 2, 204, 86, 27},
    {WC_BUTTONW, L"", IDC_BTN_CZJL, kPush, 0, 2, 231, 86, 27},
    {WC_BUTTONW, L"", IDC_BTN_USER, kPush, 0, 433, 14, 16, 27},
    {WC_BUTTONW, L"", IDC_BTN_STATMGR, kPush, 0, 2, 177, 86, 27},
    {WC_BUTTONW, L"", IDC_BTN_LOGINLOGOUT, kPush, 0, 533, 14, 41, 14},
    {WC_BUTTONW, L"", IDC_BTN_REGISTER, kPush, 0, 580, 14, 41, 14},
    {WC_BUTTONW, L"", IDC_BTN_CHAT, kPush, 0, 46, 448, 49, 14},
    // The account is shown as typed: an "&" in it is a letter, not a mnemonic prefix.
    {WC_STATICW, L"", IDC_ST_ACCOUNT, kChild | SS_LEFT | SS_NOPREFIX, 0, 453, 17, 66, 13},
    {WC_STATICW, L"在线咨询：", IDC_ST_CHAT, kChild | SS_LEFT, 0, 6, 450, 66, 13},
    {WC_STATICW, L"", IDC_PIC_LOADING, kChild | SS_LEFT, 0, 371, 238, 21, 20},
};

const ResDialogItem kRegItems[] = {
    {WC_BUTTONW, L"", IDC_BTN_REG_CLOSE, kPush, 0, 152, 9, 9, 6},
};

const ResDialogItem kLoginItems[] = {
    {WC_BUTTONW, L"", IDC_BTN_LOGIN, kPush, 0, 35, 73, 50, 14},
    {WC_BUTTONW, L"", IDC_BTN_CANCEL, kPush, 0, 94, 73, 50, 14},
    {WC_BUTTONW, L"", IDC_BTN_LOGIN_CLOSE, kPush, 0, 159, 7, 16, 14},
    {WC_EDITW, L"", IDC_EDIT_ACCOUNT, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 55, 31, 101, 14},
    {WC_EDITW, L"", IDC_EDIT_PASSWORD, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, 0, 55,
     51, 101, 14},
    {WC_STATICW, L"账号：", IDC_ST_ACCOUNT_CAPTION, kChild | SS_LEFT, 0, 25, 34, 25, 8},
    {WC_STATICW, L"密码：", IDC_ST_PASSWORD_CAPTION, kChild | SS_LEFT, 0, 25, 55, 25, 8},
    {WC_STATICW, L"提示:", IDC_ST_TIP, kChild | SS_LEFT, 0, 24, 98, 151, 11},
};

const ResDialog kDialogs[] = {
    {IDD_ABOUTBOX, DS_SETFONT | DS_FIXEDSYS | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
     L"关于 Veltro", L"MS Shell Dlg", 8, 0, 0, 170, 62, RES_ITEMS(kAboutItems)},
    {IDD_VELTRO_DIALOG, DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_VISIBLE | WS_SYSMENU, WS_EX_APPWINDOW, L"",
     L"MS Shell Dlg", 8, 0, 0, 620, 388, RES_ITEMS(kVeltroItems)},
    {IDD_LOGIN_DIALOG, DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU, 0, L"", L"MS Shell Dlg", 8, 0, 0,
     182, 116, RES_ITEMS(kLoginItems)},
    // The browser fills it; it has no controls of its own.
    {IDD_WEBBROWSER_DIALOG, DS_SETFONT | DS_FIXEDSYS | WS_CHILD | WS_SYSMENU, 0, L"", L"MS Shell Dlg", 8, 0,
     0, 316, 183, nullptr, 0},
    {IDD_REG_DIALOG, DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU, 0, L"", L"MS Shell Dlg", 8, 0, 0, 216,
     252, RES_ITEMS(kRegItems)},
};

const ResString kStrings[] = {
    {IDS_ABOUTBOX, L"关于 Veltro(&A)..."},
};

const ResBinary kBinaries[] = {
    {RT_BITMAP, IDB_BACKGROUND, RES_BYTES(art_background)},
    {RT_BITMAP, IDB_CLOSE, RES_BYTES(art_close)},
    {RT_BITMAP, IDB_CLOSE_HOVER, RES_BYTES(art_close_hover)},
    {RT_BITMAP, IDB_MIN, RES_BYTES(art_min)},
    {RT_BITMAP, IDB_MIN_HOVER, RES_BYTES(art_min_hover)},
    {RT_BITMAP, IDB_HOME, RES_BYTES(art_home)},
    {RT_BITMAP, IDB_HOME_CURRENT, RES_BYTES(art_home_current)},
    {RT_BITMAP, IDB_INFO, RES_BYTES(art_info)},
    {RT_BITMAP, IDB_INFO_CURRENT, RES_BYTES(art_info_current)},
    {RT_BITMAP, IDB_EDITPW, RES_BYTES(art_editpw)},
    {RT_BITMAP, IDB_EDITPW_CURRENT, RES_BYTES(art_editpw_current)},
    {RT_BITMAP, IDB_ADDWEB, RES_BYTES(art_addweb)},
    {RT_BITMAP, IDB_ADDWEB_CURRENT, RES_BYTES(art_addweb_current)},
    {RT_BITMAP, IDB_WEBMGR, RES_BYTES(art_webmgr)},
    {RT_BITMAP, IDB_WEBMGR_CURRENT, RES_BYTES(art_webmgr_current)},
    {RT_BITMAP, IDB_STATMGR, RES_BYTES(art_statmgr)},
    {RT_BITMAP, IDB_STATMGR_CURRENT, RES_BYTES(art_statmgr_current)},
    {RT_BITMAP, IDB_ONLINECZ, RES_BYTES(art_onlinecz)},
    {RT_BITMAP, IDB_ONLINECZ_CURRENT, RES_BYTES(art_onlinecz_current)},
    {RT_BITMAP, IDB_CZJL, RES_BYTES(art_czjl)},
    {RT_BITMAP, IDB_CZJL_CURRENT, RES_BYTES(art_czjl_current)},
    {RT_BITMAP, IDB_USER, RES_BYTES(art_user)},
    {RT_BITMAP, IDB_CHAT, RES_BYTES(art_chat)},
    {RT_BITMAP, IDB_LOGIN, RES_BYTES(art_login)},
    {RT_BITMAP, IDB_LOGOUT, RES_BYTES(art_logout)},
    {RT_BITMAP, IDB_REGISTER, RES_BYTES(art_register)},
    {RT_BITMAP, IDB_LOGIN_BACKGROUND, RES_BYTES(art_login_background)},
    {RT_BITMAP, IDB_LOGIN_LOGIN, RES_BYTES(art_login_login)},
    {RT_BITMAP, IDB_LOGIN_CANCEL, RES_BYTES(art_login_cancel)},
    {RT_BITMAP, IDB_REG_BACKGROUND, RES_BYTES(art_reg_background)},
    {RT_GROUP_ICON, IDR_MAINFRAME, RES_BYTES(art_icon)},
    {L"GIF", IDR_GIF_LOADING, RES_BYTES(art_loading)},
    {RT_HTML, IDR_HTML_WEBBROWSER, RES_BYTES(html_webbrowser)},
    {RT_MANIFEST, 1, RES_BYTES(veltro_manifest)},
};

const ResVersionString kVersionStrings[] = {
    {L"FileDescription", L"Veltro"},      {L"FileVersion", L"1.0.0.3"}, {L"InternalName", L"Veltro.exe"},
    {L"OriginalFilename", L"Veltro.exe"}, {L"ProductName", L"Veltro"},  {L"ProductVersion", L"1.0.0.3"},
};

const ResVersion kVersion = {{1, 0, 0, 3}, {1, 0, 0, 3}, RES_ITEMS(kVersionStrings)};

const ResourceTable kTable = {RES_LIST(kDialogs), {}, RES_LIST(kStrings), RES_LIST(kBinaries), &kVersion};

ResourceTableRegistrar g_registrar(kTable);

}  // namespace
