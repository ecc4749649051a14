#pragma once
#include <windows.h>
#include "winapi/shellexec.h"
#include "winapi/tray.h"
