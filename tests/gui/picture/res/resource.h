// Resource ids of the picture control's test program.
#pragma once
#define IDD_PICTURE_HOST 100
#define IDC_PICTURE 1018
#define IDR_SPINNER 158
