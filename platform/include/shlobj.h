#pragma once
#include <windows.h>
#include "winapi/shfolder.h"
