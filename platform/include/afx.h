// MFC's non-window classes: strings, files, threads.
#pragma once
#include <windows.h>
#include "mfc/object.h"
#include "mfc/exceptions.h"
#include "mfc/cstring.h"
#include "mfc/cfile.h"
#include "mfc/winthread.h"
