#pragma once
#define IDD_OWNER 100
#define IDD_BROWSER 152
#define IDR_PLACEHOLDER 153
