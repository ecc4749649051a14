// The common controls: progress bars and their messages.
#pragma once
#include <windows.h>
#include "winapi/commctrl.h"
