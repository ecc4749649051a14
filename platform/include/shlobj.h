// The shell's special folders.
#pragma once
#include <windows.h>
#include "winapi/shfolder.h"
