// The shell's calls: starting programs and documents, and the notification area.
#pragma once
#include <windows.h>
#include "winapi/shell.h"
#include "winapi/tray.h"
