// The framework's HTML dialog: CDHtmlDialog, CDHtmlEventSink and the DHTML event maps.
// Programs that include it link the stand-in's browser library (platform_browser).
#pragma once
#include <afxdisp.h>
#include <afxwin.h>
#include <atlbase.h>
#include <exdisp.h>
#include <mshtml.h>

#include "mfc/dhtmldialog.h"
