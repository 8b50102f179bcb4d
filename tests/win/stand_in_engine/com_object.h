// Building blocks of the stand-in engine's COM objects: stub tables that answer E_NOTIMPL for every
// method of an interface (and of the versions it derives from), and reference counting with a
// QueryInterface that answers the interfaces an object chooses to show.
#pragma once

#include <atomic>
#include <string>

#include "win32/webview2_abi.h"

namespace stand_in {

using porthole::win32::iidOf;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#define STAND_IN_NOT_IMPLEMENTED(method, params) \
    HRESULT STDMETHODCALLTYPE method params override { return E_NOTIMPL; }
#define STAND_IN_SLOTS(name) PORTHOLE_WV2_SLOTS_##name(STAND_IN_NOT_IMPLEMENTED)

// Stubs<Top>: every method of Top and of its ancestors answers E_NOTIMPL until a subclass overrides it.
template <class Top>
class Stubs;

#define STAND_IN_STUBS(top, levels) \
    template <> \
    class Stubs<top> : public top { \
    public: \
        levels(STAND_IN_SLOTS) \
    protected: \
        virtual ~Stubs() = default; \
    };

#define STAND_IN_ENVIRONMENT_LEVELS(X) \
    X(ICoreWebView2Environment) X(ICoreWebView2Environment2) X(ICoreWebView2Environment3) \
    X(ICoreWebView2Environment4) X(ICoreWebView2Environment5) X(ICoreWebView2Environment6) \
    X(ICoreWebView2Environment7) X(ICoreWebView2Environment8) X(ICoreWebView2Environment9) \
    X(ICoreWebView2Environment10)
#define STAND_IN_CONTROLLER_LEVELS(X) \
    X(ICoreWebView2Controller) X(ICoreWebView2Controller2) X(ICoreWebView2Controller3) X(ICoreWebView2Controller4)
#define STAND_IN_WEBVIEW_LEVELS(X) \
    X(ICoreWebView2) X(ICoreWebView2_2) X(ICoreWebView2_3) X(ICoreWebView2_4) X(ICoreWebView2_5) \
    X(ICoreWebView2_6) X(ICoreWebView2_7) X(ICoreWebView2_8) X(ICoreWebView2_9) X(ICoreWebView2_10) \
    X(ICoreWebView2_11) X(ICoreWebView2_12) X(ICoreWebView2_13) X(ICoreWebView2_14) X(ICoreWebView2_15) \
    X(ICoreWebView2_16) X(ICoreWebView2_17) X(ICoreWebView2_18) X(ICoreWebView2_19) X(ICoreWebView2_20) \
    X(ICoreWebView2_21) X(ICoreWebView2_22)
#define STAND_IN_SETTINGS_LEVELS(X) \
    X(ICoreWebView2Settings) X(ICoreWebView2Settings2) X(ICoreWebView2Settings3) X(ICoreWebView2Settings4) \
    X(ICoreWebView2Settings5) X(ICoreWebView2Settings6) X(ICoreWebView2Settings7) X(ICoreWebView2Settings8) \
    X(ICoreWebView2Settings9)
#define STAND_IN_ARGS2_LEVELS(X) \
    X(ICoreWebView2WebResourceRequestedEventArgs) X(ICoreWebView2WebResourceRequestedEventArgs2)

STAND_IN_STUBS(ICoreWebView2Environment10, STAND_IN_ENVIRONMENT_LEVELS)
STAND_IN_STUBS(ICoreWebView2Controller4, STAND_IN_CONTROLLER_LEVELS)
STAND_IN_STUBS(ICoreWebView2_22, STAND_IN_WEBVIEW_LEVELS)
STAND_IN_STUBS(ICoreWebView2Settings9, STAND_IN_SETTINGS_LEVELS)
STAND_IN_STUBS(ICoreWebView2WebResourceRequestedEventArgs2, STAND_IN_ARGS2_LEVELS)

#define STAND_IN_SINGLE_LEVEL(name) \
    template <> \
    class Stubs<name> : public name { \
    public: \
        STAND_IN_SLOTS(name) \
    protected: \
        virtual ~Stubs() = default; \
    };
STAND_IN_SINGLE_LEVEL(ICoreWebView2ControllerOptions)
STAND_IN_SINGLE_LEVEL(ICoreWebView2Profile)
STAND_IN_SINGLE_LEVEL(ICoreWebView2Deferral)
STAND_IN_SINGLE_LEVEL(ICoreWebView2HttpHeadersCollectionIterator)
STAND_IN_SINGLE_LEVEL(ICoreWebView2HttpRequestHeaders)
STAND_IN_SINGLE_LEVEL(ICoreWebView2HttpResponseHeaders)
STAND_IN_SINGLE_LEVEL(ICoreWebView2WebResourceRequest)
STAND_IN_SINGLE_LEVEL(ICoreWebView2WebResourceResponse)
STAND_IN_SINGLE_LEVEL(ICoreWebView2NavigationStartingEventArgs)
STAND_IN_SINGLE_LEVEL(ICoreWebView2NavigationCompletedEventArgs)
STAND_IN_SINGLE_LEVEL(ICoreWebView2NewWindowRequestedEventArgs)
STAND_IN_SINGLE_LEVEL(ICoreWebView2WebMessageReceivedEventArgs)
STAND_IN_SINGLE_LEVEL(ICoreWebView2ContentLoadingEventArgs)
STAND_IN_SINGLE_LEVEL(ICoreWebView2DownloadOperation)
STAND_IN_SINGLE_LEVEL(ICoreWebView2DownloadStartingEventArgs)
STAND_IN_SINGLE_LEVEL(ICoreWebView2ProcessFailedEventArgs)

// Reference counting; QueryInterface answers IUnknown and every IID `shows` accepts, always with the
// one vtable of Top (versioned interfaces share it).
template <class Top>
class Object : public Stubs<Top> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, iidOf<IUnknown>()) || shows(iid)) {
            *object = static_cast<Top*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual bool shows(REFIID iid) const = 0;

private:
    std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

template <class... Interfaces>
bool oneOf(REFIID iid) {
    return (IsEqualIID(iid, iidOf<Interfaces>()) || ...);
}

// A CoTaskMemAlloc'd copy for an LPWSTR out-parameter.
HRESULT textOut(const std::wstring& text, LPWSTR* out);

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

}  // namespace stand_in
