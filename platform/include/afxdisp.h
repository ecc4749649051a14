// The framework's OLE support: COleException and its start-up call.
#pragma once
#include <afxwin.h>
#include <ole2.h>
#include "mfc/exceptions.h"

// The stand-in's objects need no OLE start-up: TRUE.
BOOL AFXAPI AfxOleInit();
