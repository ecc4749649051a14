// Snapshots of the running processes (tool help).
#pragma once
#include <windows.h>
#include "winapi/toolhelp.h"
