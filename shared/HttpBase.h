// The base of the HTTP family: one libcurl easy handle per object.
#pragma once

#include <curl/curl.h>

class CHttpBase {
public:
    CHttpBase();
    // Does not release the handle: owners that end the transfer layer call Cleanup first.
    virtual ~CHttpBase();

    // Sets up libcurl and creates the handle, whose transfers give up on a connection not made
    // within 30 s and on 60 s without a byte received. A failure is logged and leaves m_hCurl
    // null, which every later transfer on the object reports as a failure.
    virtual void Init();
    // Releases the handle and the library; only destruction may follow.
    void Cleanup();

protected:
    CURL* m_hCurl;
};
