// The updater's worker threads: the download and each installer run, at idle priority, and
// the steps of the installation sequence that the window hands off so that its own thread
// never waits on stopping the service and closing programs, at the window's own priority. Each is counted
// until it ends, so that the objects it uses are not freed under it. The hooks the download object and the
// installer runner call on those threads (plain functions, as the objects take them) live here
// too; they reach the window only through the window's gate.
#pragma once

#include <afxwin.h>

#include <functional>

class CTovikDlg;
class CHttpDownload;
class CInstallHandler;

namespace WorkerThreads {

// Downloads with `download`; nullptr when the thread cannot be made.
CWinThread* RunDownload(CHttpDownload* download);
// Started suspended: the caller records the run before it can report. The run works on a
// copy of `installer` taken now, which its thread frees. nullptr when the thread cannot be made.
CWinThread* RunInstaller(const CInstallHandler& installer);
// Runs `step` on a thread of its own with the window, if the window still lives when the thread
// runs; false when the thread cannot be made (nothing runs then).
bool RunSequenceStep(std::function<void(CTovikDlg&)> step);
bool AnyRunning();
// Waits at most `milliseconds` until no download holds its file open (each does from the start
// of its thread until its completion call or the end of its transfer); true when none does.
bool WaitUntilDownloadFilesClosed(DWORD milliseconds);

}  // namespace WorkerThreads

// The hooks given to the download object and the installer runner.
void OnDownloadProgress(DWORD total, DWORD received);
void OnDownloadFinished(int ok);
void OnInstallFinished(int result);
