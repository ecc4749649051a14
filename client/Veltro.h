// The client's application object: the log, one copy per machine, the main window.
#pragma once

#include <afxwin.h>

class CVeltroApp : public CWinApp {
public:
    CVeltroApp();
    // Runs the main window modally; always FALSE, so the program ends after it.
    BOOL InitInstance() override;
};

extern CVeltroApp theApp;
