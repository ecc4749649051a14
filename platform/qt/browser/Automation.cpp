// The browser's automation objects: the browser object behind m_pBrowserApp, the frames'
// browser objects, the HTML document and the page's script object, whose names are the page's
// global functions and values, called synchronously.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUuid>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "Host.h"
#include "Ui.h"
#include "kernel/standin.h"
#include "ole/ComObject.h"

const IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
const IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
const IID& IHTMLDocument2::Iid() {
    return IID_IHTMLDocument2;
}
const IID& IWebBrowser2::Iid() {
    return IID_IWebBrowser2;
}

namespace standin::browser {

namespace {

// An object the page's side offers by dispatch: interface I is the most derived; it answers for
// I, IDispatch and IUnknown, and has no type information.
template <class I>
class Object : public standin::ComObject<I, IDispatch> {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    // Objects other than the script object offer no names by dispatch.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* ids) override {
        for (UINT i = 0; ids && i < cNames; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};

// Runs fn on the user-interface thread with the live host; E_FAIL once the browser is gone.
template <class F>
HRESULT WithHost(const std::shared_ptr<HostLink>& link, F fn) {
    HRESULT hr = E_FAIL;
    standin::ui::RunOnUi([&] {
        if (link->host) hr = fn(*link->host);
    });
    return hr;
}

QString JsString(const QString& s) {
    QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString QOf(const OLECHAR* s, UINT len) {
    return QString::fromWCharArray(s, int(len));
}

// A script argument from a variant; false for a type scripts are not given here.
bool JsArgument(const VARIANT& in, QString* out) {
    const VARIANT* v = &in;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    switch (v->vt) {
        case VT_EMPTY:
            *out = QStringLiteral("undefined");
            return true;
        case VT_NULL:
            *out = QStringLiteral("null");
            return true;
        case VT_BSTR:
            *out = JsString(QOf(v->bstrVal ? v->bstrVal : L"", SysStringLen(v->bstrVal)));
            return true;
        case VT_BOOL:
            *out = v->boolVal ? QStringLiteral("true") : QStringLiteral("false");
            return true;
        case VT_I2:
            *out = QString::number(v->iVal);
            return true;
        case VT_I4:
        case VT_INT:
            *out = QString::number(v->lVal);
            return true;
        case VT_UI4:
        case VT_UINT:
            *out = QString::number(v->ulVal);
            return true;
        case VT_R4:
            *out = QString::number(double(v->fltVal), 'g', 9);
            return true;
        case VT_R8:
            if (!std::isfinite(v->dblVal)) {
                *out = std::isnan(v->dblVal)
                           ? QStringLiteral("NaN")
                           : (v->dblVal > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
                return true;
            }
            *out = QString::number(v->dblVal, 'g', 17);
            return true;
        default:
            return false;
    }
}

// A call of the page's global n with the arguments a: c to call it, g to read it when it is no
// function. A string, a boolean or a finite number comes back as itself: the engine's
// conversion of an object answer cost a call more than the trip to the page's process does.
// Everything else comes as an array, which no plain value is: [kind, type, value], a number
// that is not finite as its text (the engine turns it into null on the way).
const char kWrapper[] =
    "function(n,a,c,g){var f=window[n],r;"
    "if(typeof f==='function'&&c){try{r=f.apply(window,a)}"
    "catch(e){return['throw',(e&&e.message!==undefined)?String(e.message):String(e)]}}"
    "else if(g)r=f;else return['nofunction'];"
    "var t=r===null?'null':typeof r;"
    "if(t==='string'||t==='boolean'||(t==='number'&&isFinite(r)))return r;"
    "return['ok',t,t==='number'?String(r):null]}";

// The name the wrapper has in every document of this program, as script text.
const QString& HelperName() {
    static const QString name = JsString(QUuid::createUuid().toString(QUuid::Id128));
    return name;
}

BSTR Bstr(const QString& s) {
    std::wstring w = s.toStdWString();
    return SysAllocStringLen(w.c_str(), UINT(w.size()));
}

class ScriptObject final : public Object<IDispatch> {
public:
    explicit ScriptObject(std::shared_ptr<HostLink> link) : m_link(std::move(link)) {}

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT cNames, LCID,
                                            DISPID* ids) override {
        if (!names || !ids || cNames == 0) return E_INVALIDARG;
        for (UINT i = 0; i < cNames; ++i) ids[i] = DISPID_UNKNOWN;
        if (!names[0]) return E_INVALIDARG;
        QString name = QString::fromWCharArray(names[0]);
        // A name keeps its id for the document's life, as a script engine's names do; a
        // function the page removed later fails at the call instead.
        if (auto known = m_ids.find(name); known != m_ids.end()) {
            ids[0] = known->second;
            return cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
        }
        QVariant type;
        HRESULT hr = WithHost(m_link, [&](Host& h) {
            return h.RunScript(QStringLiteral("typeof window[%1]").arg(JsString(name)), &type);
        });
        if (FAILED(hr)) return hr;
        if (type.toString() == QLatin1String("undefined")) return DISP_E_UNKNOWNNAME;
        auto it = m_ids.find(name);
        if (it == m_ids.end()) {
            it = m_ids.emplace(name, DISPID(1000 + m_ids.size())).first;
            m_quoted.emplace(it->second, JsString(name));
        }
        ids[0] = it->second;
        // Further names would be the member's parameter names, which scripts do not have.
        return cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excep, UINT* argErr) override {
        auto quoted = m_quoted.find(id);
        if (quoted == m_quoted.end()) return DISP_E_MEMBERNOTFOUND;
        if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
            standin::Gap("browser", "setting a page's script values by dispatch");
            return DISP_E_MEMBERNOTFOUND;
        }
        if (params && params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
        // The dispatch order is last argument first.
        QStringList args;
        UINT n = params ? params->cArgs : 0;
        for (UINT i = 0; i < n; ++i) {
            QString a;
            if (!JsArgument(params->rgvarg[n - 1 - i], &a)) {
                if (argErr) *argErr = n - 1 - i;
                return DISP_E_TYPEMISMATCH;
            }
            args.push_back(a);
        }
        bool call = flags & DISPATCH_METHOD, get = flags & DISPATCH_PROPERTYGET;
        // The call's arguments, as script text after the function's name.
        QString tail = QStringLiteral(",[%1],%2,%3)").arg(args.join(','), call ? "1" : "0", get ? "1" : "0");
        // The call's wrapper is kept in the document under a name no page can guess, so a call
        // sends only its name and arguments: the page's process pays for every character of a
        // script it is sent, and the whole wrapper cost a call more than the rest of the
        // program's side. A document that has no wrapper yet (a new one) answers [kAgain], and
        // the call is made again with the wrapper's text, which leaves it in place.
        QString source = QStringLiteral("(window[%1]||function(){return['%2']})(%3")
                             .arg(HelperName(), kAgain, quoted->second) +
                         tail;
        QString fallback =
            QStringLiteral(
                "(function(h){try{Object.defineProperty(window,%1,{value:h})}catch(e){}return h})(%2)(%3")
                .arg(HelperName(), kWrapper, quoted->second) +
            tail;
        QVariant answer;
        HRESULT hr = WithHost(m_link, [&](Host& h) { return h.RunScript(source, &answer, fallback); });
        if (FAILED(hr)) return hr;
        VARIANT out;
        VariantInit(&out);
        auto number = [&out](double d) {
            if (std::isfinite(d) && d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0) {
                out.vt = VT_I4;
                out.lVal = LONG(d);
            } else {
                out.vt = VT_R8;
                out.dblVal = d;
            }
        };
        switch (answer.typeId()) {
            case QMetaType::QString:
                out.vt = VT_BSTR;
                out.bstrVal = Bstr(answer.toString());
                break;
            case QMetaType::Bool:
                out.vt = VT_BOOL;
                out.boolVal = answer.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
                number(answer.toDouble());
                break;
            case QMetaType::QVariantList: {
                QVariantList l = answer.toList();
                QString kind = l.value(0).toString();
                if (kind == QLatin1String("nofunction")) return DISP_E_MEMBERNOTFOUND;
                if (kind == QLatin1String("throw")) {
                    if (excep) {
                        std::memset(excep, 0, sizeof *excep);
                        excep->bstrSource = Bstr(QStringLiteral("JavaScript runtime error"));
                        excep->bstrDescription = Bstr(l.value(1).toString());
                        excep->scode = E_FAIL;
                    }
                    return DISP_E_EXCEPTION;
                }
                if (kind != QLatin1String("ok")) return E_FAIL;
                QString t = l.value(1).toString();
                if (t == QLatin1String("number")) {
                    // "NaN", "Infinity" or "-Infinity"
                    QString text = l.value(2).toString();
                    number(text == QLatin1String("NaN") ? std::nan("")
                                                        : (text.startsWith('-') ? -1.0 : 1.0) *
                                                              std::numeric_limits<double>::infinity());
                } else if (t == QLatin1String("null")) {
                    out.vt = VT_NULL;
                } else if (t != QLatin1String("undefined")) {
                    standin::Gap("browser", "a script result that is an object or a function");
                    return DISP_E_TYPEMISMATCH;
                }
                break;
            }
            default:
                return E_FAIL;  // no answer: the page went away during the call
        }
        if (result) {
            VariantClear(result);
            *result = out;
        } else {
            VariantClear(&out);
        }
        return S_OK;
    }

private:
    std::shared_ptr<HostLink> m_link;
    std::map<QString, DISPID> m_ids;
    std::map<DISPID, QString> m_quoted;  // each id's name as script text, made once
};

class Document final : public Object<IHTMLDocument2> {
public:
    explicit Document(std::shared_ptr<HostLink> link) : m_link(std::move(link)) {}
    ~Document() override {
        if (m_script) m_script->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Script(IDispatch** p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (!m_link->host) return E_FAIL;
        if (!m_script) m_script = new ScriptObject(m_link);
        m_script->AddRef();
        *p = m_script;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_URL(BSTR* p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return WithHost(m_link, [&](Host& h) {
            *p = Bstr(h.CurrentUrl().toString());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_title(BSTR* p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        QVariant title;
        HRESULT hr =
            WithHost(m_link, [&](Host& h) { return h.RunScript(QStringLiteral("document.title"), &title); });
        if (SUCCEEDED(hr)) *p = Bstr(title.toString());
        return hr;
    }

private:
    std::shared_ptr<HostLink> m_link;
    IDispatch* m_script = nullptr;
};

class Browser final : public Object<IWebBrowser2> {
public:
    explicit Browser(std::shared_ptr<HostLink> link) : m_link(std::move(link)) {}
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* frame, VARIANT* post,
                                       VARIANT* headers) override {
        auto given = [](VARIANT* v) { return v && v->vt != VT_EMPTY && v->vt != VT_ERROR; };
        if ((flags && flags->vt == VT_I4 && flags->lVal != 0) || given(frame) || given(post) ||
            given(headers)) {
            standin::Gap("browser", "navigation flags, target frames, post data or headers");
            return E_NOTIMPL;
        }
        if (!url) return E_INVALIDARG;
        return WithHost(m_link, [&](Host& h) {
            h.Navigate(QUrl(QString::fromWCharArray(url), QUrl::TolerantMode), url);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Refresh() override {
        return WithHost(m_link, [](Host& h) {
            h.Reload();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Stop() override {
        return WithHost(m_link, [](Host& h) {
            h.Stop();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        return WithHost(m_link, [&](Host& h) -> HRESULT {
            CComPtr<IHTMLDocument2> doc;
            if (h.Dialog()->GetDHtmlDocument(&doc) != S_OK) return S_FALSE;
            *pp = doc.Detach();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        return WithHost(m_link, [&](Host& h) {
            *p = Bstr(h.CurrentUrl().toString());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* p) override {
        if (!p) return E_POINTER;
        return WithHost(m_link, [&](Host& h) {
            *p = h.Busy() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* p) override {
        if (!p) return E_POINTER;
        return WithHost(m_link, [&](Host& h) {
            *p = h.Silent() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL silent) override {
        return WithHost(m_link, [&](Host& h) {
            h.SetSilent(silent != VARIANT_FALSE);
            return S_OK;
        });
    }

private:
    std::shared_ptr<HostLink> m_link;
};

// A frame's browser object: it names the frame in before-navigate and offers nothing else.
class FrameBrowser final : public Object<IDispatch> {};

}  // namespace

IWebBrowser2* NewBrowserObject(std::shared_ptr<HostLink> link) {
    return new Browser(std::move(link));
}
IDispatch* NewFrameBrowserObject() {
    return new FrameBrowser;
}
IHTMLDocument2* NewDocumentObject(std::shared_ptr<HostLink> link) {
    return new Document(std::move(link));
}

}  // namespace standin::browser
