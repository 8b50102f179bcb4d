#include "win32/drop_target_win32.h"

#include <shellapi.h>

#include <atomic>
#include <string>
#include <vector>

#include "win32/wide_text.h"

namespace porthole::win32 {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FileDropTarget final : public IDropTarget {
public:
    FileDropTarget(HWND container, DragReport report) : container_(container), report_(std::move(report)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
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

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        bool hasFiles = false;
        std::vector<std::string> paths = filesOf(data, hasFiles);
        hasFiles_ = hasFiles;
        if (!hasFiles_) return none(effect);
        DragEvent event{DragKind::Enter, std::move(paths), 0, 0};
        place(event, point);
        report_(event);
        return copy(effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        if (!hasFiles_) return none(effect);
        DragEvent event{DragKind::Over, {}, 0, 0};
        place(event, point);
        report_(event);
        return copy(effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        if (hasFiles_) report_(DragEvent{DragKind::Leave, {}, 0, 0});
        hasFiles_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        if (!hasFiles_) return none(effect);
        hasFiles_ = false;
        bool hasFiles = false;
        DragEvent event{DragKind::Drop, filesOf(data, hasFiles), 0, 0};
        place(event, point);
        report_(event);
        return copy(effect);
    }

private:
    ~FileDropTarget() = default;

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

    std::atomic<ULONG> references_{1};
    HWND container_;
    DragReport report_;
    bool hasFiles_ = false;
};
#pragma GCC diagnostic pop

}  // namespace

IDropTarget* makeFileDropTarget(HWND container, DragReport report) {
    return new FileDropTarget(container, std::move(report));
}

}  // namespace porthole::win32
