// IUnknown for the shell's own COM objects: one reference when made, deleted when the last one is
// released. QueryInterface answers each listed interface with its own table, and IUnknown with the
// first one's.
#pragma once

#include <atomic>

#include "win32/webview2_abi.h"

namespace porthole::win32 {

// The engine's interfaces carry their IIDs in webview2_abi.h; the system's (IDropTarget) in its
// own headers.
template <class Interface>
constexpr const GUID& interfaceId() {
    if constexpr (requires { InterfaceTraits<Interface>::iid; })
        return iidOf<Interface>();
    else
        return __uuidof(Interface);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class First, class... Others>
class ComObject : public First, public Others... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(iid, iidOf<IUnknown>()))
            *object = static_cast<First*>(this);
        else if (!(answer<First>(iid, object) || ... || answer<Others>(iid, object)))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    template <class Interface>
    bool answer(REFIID iid, void** object) {
        if (!IsEqualIID(iid, interfaceId<Interface>())) return false;
        *object = static_cast<Interface*>(this);
        return true;
    }

    std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

}  // namespace porthole::win32
