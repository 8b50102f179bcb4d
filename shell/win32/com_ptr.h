// One COM reference held by a C++ object, released when the object goes.
#pragma once

#include <utility>

#include "win32/webview2_abi.h"

namespace porthole::win32 {

template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(Interface* adopted) : pointer_(adopted) {}
    ComPtr(const ComPtr& other) : pointer_(other.pointer_) { if (pointer_) pointer_->AddRef(); }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (pointer_) std::exchange(pointer_, nullptr)->Release();
    }
    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For out-parameters: releases what is held first.
    Interface** put() {
        reset();
        return &pointer_;
    }

    static ComPtr share(Interface* pointer) {
        if (pointer) pointer->AddRef();
        return ComPtr(pointer);
    }

    template <class Other>
    ComPtr<Other> as() const {
        ComPtr<Other> result;
        if (pointer_) queryInterface(pointer_, result.put());
        return result;
    }

private:
    Interface* pointer_ = nullptr;
};

}  // namespace porthole::win32
