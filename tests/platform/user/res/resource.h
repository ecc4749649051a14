// Resource ids of the window test program.
#pragma once

#define IDD_CONTROLS 200
#define IDD_SIMPLE 201
#define IDB_BACKGROUND 300
#define IDB_SKIN 301
#define IDB_SKIN_DISABLED 302
#define IDB_PICTURE 303
#define IDI_APP 128
#define IDR_TRAYMENU 129
#define IDS_ABOUT 101
#define IDC_SKIN 1001
#define IDC_PICTURE 1002
#define IDC_LABEL 1003
#define IDC_PUSH 1004
#define IDC_EDIT 1005
#define IDC_PASSWORD 1006
#define IDC_NOTES 1007
#define IDC_PROGRESS 1008
#define IDC_TEXT 1009
#define IDC_ICON 1010
#define IDM_ABOUTBOX 0x0010
#define ID_TRAY_SHOW 32773
#define ID_TRAY_CLOSE 32771
#define IDD_CHILD 202
#define IDC_CHILD_TEXT 1101
