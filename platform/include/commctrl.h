#pragma once
#include <windows.h>
#include "winapi/commctrl.h"
