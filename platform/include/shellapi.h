#pragma once
#include <windows.h>
#include "winapi/shell.h"
#include "winapi/tray.h"
