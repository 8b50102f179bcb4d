// A COM object answering one engine handler interface whose Invoke takes two arguments, forwarding
// them to a C++ callable. Every handler and completion interface of the engine has that shape.
#pragma once

#include <atomic>
#include <utility>

#include "win32/webview2_abi.h"

namespace porthole::win32 {

template <class Interface, class First, class Second, class Function>
class Callback final : public Interface {
public:
    explicit Callback(Function function) : function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, iidOf<IUnknown>()) || IsEqualIID(iid, iidOf<Interface>())) {
            *object = static_cast<Interface*>(this);
            AddRef();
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
    HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) override { return function_(first, second); }

private:
    ~Callback() = default;
    Function function_;
    std::atomic<ULONG> references_{1};
};

// makeCallback<Handler, First, Second>(f): a new handler with one reference, owned by the caller.
template <class Interface, class First, class Second, class Function>
Interface* makeCallback(Function function) {
    return new Callback<Interface, First, Second, Function>(std::move(function));
}

}  // namespace porthole::win32
