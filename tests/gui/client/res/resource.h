// Resource ids of the skinned-control tests.
#pragma once

#define IDD_SKIN_TEST 100
#define IDB_TEST_BACKGROUND 300
#define IDB_TEST_NORMAL 301
#define IDB_TEST_HOVER 302
#define IDB_TEST_PRESSED 303
#define IDB_TEST_DISABLED 304
#define IDC_TEST_BUTTON 1001
#define IDC_TEST_LABEL 1002
#define IDC_TEST_OTHER 1003
