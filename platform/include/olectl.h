// OLE controls: picture loading and the controls' error codes.
#pragma once
#include <windows.h>
#include "winapi/picture.h"
