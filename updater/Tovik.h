// The updater's application object: one copy per machine, the log, the window.
#pragma once

#include <afxwin.h>

class CTovikApp : public CWinApp {
public:
    CTovikApp();
    // Runs the updater window modally; always FALSE, so the program ends after it.
    BOOL InitInstance() override;
};

extern CTovikApp theApp;
