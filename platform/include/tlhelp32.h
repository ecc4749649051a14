#pragma once
#include <windows.h>
#include "winapi/toolhelp.h"
