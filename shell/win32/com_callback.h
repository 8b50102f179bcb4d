// A COM object answering one engine handler interface whose Invoke takes two arguments, forwarding
// them to a C++ callable. Every handler and completion interface of the engine has that shape.
#pragma once

#include <utility>

#include "win32/com_object.h"

namespace porthole::win32 {

template <class Interface, class First, class Second, class Function>
class Callback final : public ComObject<Interface> {
public:
    explicit Callback(Function function) : function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) override { return function_(first, second); }

private:
    ~Callback() override = default;
    Function function_;
};

// makeCallback<Handler, First, Second>(f): a new handler with one reference, owned by the caller.
template <class Interface, class First, class Second, class Function>
Interface* makeCallback(Function function) {
    return new Callback<Interface, First, Second, Function>(std::move(function));
}

}  // namespace porthole::win32
