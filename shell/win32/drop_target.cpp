#include "win32/drop_target.h"

#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "win32/com_object.h"
#include "win32/wide_text.h"

namespace porthole::win32 {
namespace {

class ShellDropTarget final : public ComObject<IDropTarget> {
public:
    ShellDropTarget(HWND container, DragReport report, IDropTarget* engine)
        : container_(container), report_(std::move(report)), engine_(engine) {
        if (engine_) engine_->AddRef();
    }

    // Whose drag this is is decided once, when it enters; the other calls follow that decision.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
        bool hasFiles = false;
        std::vector<std::string> paths = filesOf(data, hasFiles);
        if (!hasFiles) {
            owner_ = engine_ ? Owner::Engine : Owner::Nobody;
            if (owner_ == Owner::Engine) return engine_->DragEnter(data, keys, point, effect);
            return none(effect);
        }
        owner_ = Owner::Shell;
        DragEvent event{DragKind::Enter, std::move(paths), 0, 0};
        place(event, point);
        report_(event);
        return copy(effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
        if (owner_ == Owner::Engine) return engine_->DragOver(keys, point, effect);
        if (owner_ != Owner::Shell) return none(effect);
        DragEvent event{DragKind::Over, {}, 0, 0};
        place(event, point);
        report_(event);
        return copy(effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        const Owner owner = std::exchange(owner_, Owner::Nobody);
        if (owner == Owner::Engine) return engine_->DragLeave();
        if (owner == Owner::Shell) report_(DragEvent{DragKind::Leave, {}, 0, 0});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
        const Owner owner = std::exchange(owner_, Owner::Nobody);
        if (owner == Owner::Engine) return engine_->Drop(data, keys, point, effect);
        if (owner != Owner::Shell) return none(effect);
        bool hasFiles = false;
        DragEvent event{DragKind::Drop, filesOf(data, hasFiles), 0, 0};
        place(event, point);
        report_(event);
        return copy(effect);
    }

private:
    enum class Owner { Nobody, Shell, Engine };

    ~ShellDropTarget() override {
        if (engine_) engine_->Release();
    }

    // The dragged file names; `hasFiles` tells whether the data holds a file list at all. The list
    // belongs to the data object's medium, so it goes back with ReleaseStgMedium (which honours the
    // medium's own release rule), never DragFinish.
    static std::vector<std::string> filesOf(IDataObject* data, bool& hasFiles) {
        std::vector<std::string> paths;
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        hasFiles = false;
        if (!data || FAILED(data->GetData(&format, &medium))) return paths;
        if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
            ReleaseStgMedium(&medium);
            return paths;
        }
        hasFiles = true;
        auto drop = static_cast<HDROP>(medium.hGlobal);
        UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            UINT length = DragQueryFileW(drop, i, nullptr, 0);
            std::wstring name(length + 1, L'\0');
            DragQueryFileW(drop, i, name.data(), length + 1);
            name.resize(length);
            paths.push_back(narrow(name));
        }
        ReleaseStgMedium(&medium);
        return paths;
    }

    void place(DragEvent& event, POINTL point) const {
        POINT client{point.x, point.y};
        ScreenToClient(container_, &client);
        event.x = client.x;
        event.y = client.y;
    }
    static HRESULT copy(DWORD* effect) {
        if (effect) *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    static HRESULT none(DWORD* effect) {
        if (effect) *effect = DROPEFFECT_NONE;
        return S_OK;
    }

    HWND container_;
    DragReport report_;
    IDropTarget* engine_;
    Owner owner_ = Owner::Nobody;
};

}  // namespace

IDropTarget* makeDropTarget(HWND container, DragReport report, IDropTarget* engineTarget) {
    return new ShellDropTarget(container, std::move(report), engineTarget);
}

bool replaceDropTarget(HWND window, HWND container, const DragReport& report) {
    // The property holds a pointer of the registering apartment: usable only from the window's own thread.
    IDropTarget* engine = nullptr;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        engine = static_cast<IDropTarget*>(GetPropW(window, L"OleDropTargetInterface"));
        if (engine) engine->AddRef();  // revoking drops the registration's reference
    }
    if (FAILED(RevokeDragDrop(window)) && engine) {
        engine->Release();
        return false;
    }
    IDropTarget* shell = makeDropTarget(container, report, engine);
    const bool registered = SUCCEEDED(RegisterDragDrop(window, shell));
    if (!registered && engine) RegisterDragDrop(window, engine);  // leave the page its own drops
    shell->Release();
    if (engine) engine->Release();
    return registered;
}

}  // namespace porthole::win32
