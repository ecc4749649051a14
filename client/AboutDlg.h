// The about box of the system menu.
#pragma once

#include <afxdialogex.h>

#include "resource.h"

class CAboutDlg : public CDialogEx {
public:
    CAboutDlg();

    enum { IDD = IDD_ABOUTBOX };
};
