/*
 * Receives the WebBrowser control's DWebBrowserEvents2 calls by dispatch id and forwards them to
 * the target as plain values. Invoke checks each event's argument count, reads the arguments with
 * the helpers below (which look through by-reference variants), and writes the target's cancel
 * answer back into the control's VARIANT_BOOL. The object counts its own references and deletes
 * itself at zero. After Detach the target is null, so events still get their argument checks and
 * results but reach nobody.
 */
#include "platform/win32/WebBrowserEvents.h"

#include <exdispid.h>

namespace plat::win32 {

namespace {

// The value a by-reference variant points to; the variant itself otherwise.
const VARIANT* Referenced(const VARIANT& value) {
    // Only one level of VT_BYREF | VT_VARIANT is looked through; a null inner pointer leaves the
    // outer variant as the one read.
    if (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal != nullptr) {
        return value.pvarVal;
    }
    return &value;
}

// Copies by SysStringLen, so the whole BSTR is kept even past an embedded zero; any other type,
// such as VT_EMPTY, gives an empty string.
std::wstring TextOf(const VARIANT& argument) {
    const VARIANT* value = Referenced(argument);
    BSTR text = nullptr;
    if (value->vt == VT_BSTR) {
        text = value->bstrVal;
    } else if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal != nullptr) {
        text = *value->pbstrVal;
    }
    return text != nullptr ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
}

LONG NumberOf(const VARIANT& argument) {
    const VARIANT* value = Referenced(argument);
    switch (value->vt) {
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        // VT_INT and VT_UINT share lVal's four bytes in the union, so all four plain types read
        // through it.
        return value->lVal;
    case VT_BYREF | VT_I4:
    case VT_BYREF | VT_UI4:
        return value->plVal != nullptr ? *value->plVal : 0;
    // Anything else reads as 0, as does a null by-reference pointer.
    default:
        return 0;
    }
}

// Where the control reads a cancel answer; null when the argument is none.
VARIANT_BOOL* CancelSlot(const VARIANT& argument) {
    // Not looked through Referenced: only an exact VT_BYREF | VT_BOOL counts.
    return argument.vt == (VT_BYREF | VT_BOOL) ? argument.pboolVal : nullptr;
}

// The page object's identity, for comparing; it stays alive with the
// control, so no reference is kept.
IUnknown* IdentityOf(const VARIANT& argument) {
    const VARIANT* value = Referenced(argument);
    IUnknown* object = nullptr;
    if (value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN) {
        object = value->punkVal;
    } else if ((value->vt == (VT_BYREF | VT_DISPATCH) || value->vt == (VT_BYREF | VT_UNKNOWN)) &&
               value->ppunkVal != nullptr) {
        object = *value->ppunkVal;
    }
    if (object == nullptr) {
        return nullptr;
    }
    // Asking for IUnknown gives the object's canonical pointer, so two interfaces of the same page
    // compare equal; the reference the query added is dropped at once.
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) {
        return nullptr;
    }
    identity->Release();
    return identity;
}

void Answer(VARIANT_BOOL* slot, bool cancel) {
    if (slot != nullptr) {
        *slot = cancel ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

} // namespace

HRESULT STDMETHODCALLTYPE CWebBrowserEvents::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // All three identities share one pointer, since the class has a single interface chain.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
        *object = static_cast<DWebBrowserEvents2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CWebBrowserEvents::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&References));
}

ULONG STDMETHODCALLTYPE CWebBrowserEvents::Release() {
    const LONG left = InterlockedDecrement(&References);
    if (left == 0) {
        delete this;
    }
    return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE CWebBrowserEvents::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CWebBrowserEvents::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserEvents::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CWebBrowserEvents::Invoke(DISPID id, REFIID, LCID, WORD,
                                                    DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                                    UINT*) {
    if (params == nullptr) {
        return E_INVALIDARG;
    }
    // Arguments arrive last first: args[count - 1] is the first one named.
    const VARIANTARG* args = params->rgvarg;
    const UINT count = params->cArgs;
    // A count with no array would otherwise be read out of bounds below.
    if (count > 0 && args == nullptr) {
        return E_INVALIDARG;
    }
    // The sink stays alive through the call even if the view lets it go.
    AddRef();
    HRESULT result = S_OK;
    switch (id) {
    // Seven arguments, reversed: args[6] is the frame, args[5] the url and args[0] the cancel
    // slot.
    case DISPID_BEFORENAVIGATE2: // frame, url, flags, target, post data, headers, cancel
        // A wrong count fails the call before the target is reached, and the cancel slot is left
        // as the control set it.
        if (count != 7) {
            result = DISP_E_BADPARAMCOUNT;
            break;
        }
        if (Target != nullptr) {
            bool cancel = false;
            Target->OnBeforeNavigate2(IdentityOf(args[6]), TextOf(args[5]), cancel);
            Answer(CancelSlot(args[0]), cancel);
        }
        break;
    case DISPID_NEWWINDOW2: // new page object out, cancel
        if (count != 2) {
            result = DISP_E_BADPARAMCOUNT;
            break;
        }
        if (Target != nullptr) {
            bool cancel = false;
            Target->OnNewWindow2(cancel);
            Answer(CancelSlot(args[0]), cancel);
        }
        break;
    case DISPID_NEWWINDOW3: // new page object out, cancel, flags, referrer, url
        if (count != 5) {
            result = DISP_E_BADPARAMCOUNT;
            break;
        }
        if (Target != nullptr) {
            bool cancel = false;
            // Reversed five: args[0] is the url, args[2] the flags and args[3] the cancel slot;
            // the referrer and the new page object are not read.
            Target->OnNewWindow3(TextOf(args[0]), static_cast<DWORD>(NumberOf(args[2])), cancel);
            Answer(CancelSlot(args[3]), cancel);
        }
        break;
    case DISPID_NAVIGATECOMPLETE2: // frame, url
        if (count != 2) {
            result = DISP_E_BADPARAMCOUNT;
            break;
        }
        if (Target != nullptr) {
            Target->OnNavigateComplete2(IdentityOf(args[1]), TextOf(args[0]));
        }
        break;
    case DISPID_DOCUMENTCOMPLETE: // frame, url
        if (count != 2) {
            result = DISP_E_BADPARAMCOUNT;
            break;
        }
        if (Target != nullptr) {
            Target->OnDocumentComplete(IdentityOf(args[1]), TextOf(args[0]));
        }
        break;
    case DISPID_NAVIGATEERROR: // frame, url, target frame, status, cancel
        if (count != 5) {
            result = DISP_E_BADPARAMCOUNT;
            break;
        }
        if (Target != nullptr) {
            bool cancel = false;
            // args[4] is the frame, args[3] the url, args[1] the status and args[0] the cancel
            // slot; args[2], the target frame name, is not read.
            Target->OnNavigateError(IdentityOf(args[4]), TextOf(args[3]), NumberOf(args[1]),
                                    cancel);
            Answer(CancelSlot(args[0]), cancel);
        }
        break;
    case DISPID_TITLECHANGE: // text
        if (count != 1) {
            result = DISP_E_BADPARAMCOUNT;
            break;
        }
        if (Target != nullptr) {
            Target->OnTitleChange(TextOf(args[0]));
        }
        break;
    default:
        // Events the view does not follow, and the ambient properties a
        // control may ask any dispatch object for.
        result = DISP_E_MEMBERNOTFOUND;
        break;
    }
    // Balances the AddRef above. This may be the last reference and delete the sink, so nothing of
    // it is touched after.
    Release();
    return result;
}

} // namespace plat::win32
