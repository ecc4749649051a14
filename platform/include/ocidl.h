// OLE control interfaces: IPicture.
#pragma once
#include <windows.h>
#include "winapi/picture.h"
