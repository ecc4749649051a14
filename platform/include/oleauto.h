// Automation: BSTR, VARIANT, IDispatch.
#pragma once
#include <windows.h>
