// The service control manager's calls (all in windows.h here).
#pragma once
#include <windows.h>
