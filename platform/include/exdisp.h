// The web browser control's automation interface: the part the programs call.
#pragma once
#include <windows.h>

struct IWebBrowser2 : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName,
                                               VARIANT* PostData, VARIANT* Headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    // The current document (an IHTMLDocument2) once one has loaded; S_FALSE and null before.
    virtual HRESULT STDMETHODCALLTYPE get_Document(IDispatch** ppDisp) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* LocationURL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* pBool) = 0;
    // Silent: no dialog of a page ever appears (alert, confirm, prompt, leave-page questions,
    // new windows).
    virtual HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* pbSilent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL bSilent) = 0;
    static const IID& Iid();

protected:
    ~IWebBrowser2() = default;
};
extern const IID IID_IWebBrowser2;
