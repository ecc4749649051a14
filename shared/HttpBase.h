// The base of the HTTP family: one libcurl easy handle per object.
#pragma once

#include <curl/curl.h>

class CHttpBase {
public:
    CHttpBase();
    // Does not release the handle: owners that end the transfer layer call Cleanup first.
    virtual ~CHttpBase();

    // Sets up libcurl and creates the handle. A failure is logged and leaves m_hCurl null,
    // which every later transfer on the object reports as a failure.
    virtual void Init();
    // Releases the handle and the library; only destruction may follow.
    void Cleanup();

protected:
    CURL* m_hCurl;
};
