// The HTML document interface of the browser control: the part the programs call.
#pragma once
#include <windows.h>

struct IHTMLElement;

struct IHTMLDocument2 : public IDispatch {
    // The page's script object: an IDispatch whose names are the page's global functions and
    // values. E_FAIL once the browser that showed the document is gone.
    virtual HRESULT STDMETHODCALLTYPE get_Script(IDispatch** p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_URL(BSTR* p) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_title(BSTR* p) = 0;
    static const IID& Iid();

protected:
    ~IHTMLDocument2() = default;
};
extern const IID IID_IHTMLDocument2;
