#pragma once
#define IDD_PROGRAM 100
#define IDC_NAME 1000
