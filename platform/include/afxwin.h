// MFC's window classes on top of afx.h.
#pragma once
#include <afx.h>
#include <shellapi.h>
#include <commctrl.h>
#include "mfc/gui.h"
#include "mfc/gdi.h"
