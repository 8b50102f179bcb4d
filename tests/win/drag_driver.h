// An OLE drag driven without a hand on the mouse, for the probes and the stand-in engine under wine:
// a data object with text (CF_UNICODETEXT) or files (CF_HDROP), and a drop source that walks the
// cursor along a path. At each point it waits until the cursor is there and the drag loop has given
// feedback twice (the target under it has seen the drag enter and move), then goes on; at the last
// point it drops. A drag that does not get there in time is cancelled.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace drag_driver {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <class Interface>
class Counted : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, __uuidof(Interface))) return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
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
    virtual ~Counted() = default;

private:
    std::atomic<ULONG> references_{1};
};

// Text or a file list, handed out as a fresh global block on every request (the receiver frees it).
class DragData final : public Counted<IDataObject> {
public:
    static DragData* text(const std::wstring& text) { return new DragData(CF_UNICODETEXT, text + L'\0'); }
    static DragData* files(const std::vector<std::wstring>& paths) {
        std::wstring names;
        for (const auto& path : paths) names += path + L'\0';
        return new DragData(CF_HDROP, names + L'\0');
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) return E_INVALIDARG;
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        const size_t header = format_ == CF_HDROP ? sizeof(DROPFILES) : 0;
        const size_t bytes = content_.size() * sizeof(wchar_t);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + bytes);
        if (!block) return E_OUTOFMEMORY;
        auto* start = static_cast<char*>(GlobalLock(block));
        if (format_ == CF_HDROP) {
            auto* drop = reinterpret_cast<DROPFILES*>(start);
            drop->pFiles = sizeof(DROPFILES);
            drop->fWide = TRUE;
        }
        std::memcpy(start + header, content_.data(), bytes);
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (!format) return E_INVALIDARG;
        return format->cfFormat == format_ && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    DragData(CLIPFORMAT format, std::wstring content) : format_(format), content_(std::move(content)) {}
    CLIPFORMAT format_;
    std::wstring content_;
};

class PathSource final : public Counted<IDropSource> {
public:
    PathSource(std::vector<POINT> path, ULONGLONG timeoutMs)
        : path_(std::move(path)), deadline_(GetTickCount64() + timeoutMs) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
        if (escape || GetTickCount64() > deadline_) {
            timedOut_ = !escape;
            return DRAGDROP_S_CANCEL;
        }
        if (path_.empty()) return DRAGDROP_S_DROP;
        POINT cursor{};
        GetCursorPos(&cursor);
        const POINT& target = path_[next_];
        if (cursor.x != target.x || cursor.y != target.y) {
            SetCursorPos(target.x, target.y);
            feedback_ = 0;
            return S_OK;
        }
        if (feedback_ < 2) return S_OK;
        if (next_ + 1 == path_.size()) return DRAGDROP_S_DROP;
        ++next_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
        ++feedback_;
        lastEffect_ = effect;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

    bool timedOut() const { return timedOut_; }
    DWORD lastEffect() const { return lastEffect_; }

private:
    std::vector<POINT> path_;
    ULONGLONG deadline_;
    size_t next_ = 0;
    int feedback_ = 0;
    DWORD lastEffect_ = DROPEFFECT_NONE;
    bool timedOut_ = false;
};

#pragma GCC diagnostic pop

struct Outcome {
    HRESULT result;   // of DoDragDrop
    DWORD effect;     // what the drop ended with
    bool timedOut;
};

// Runs one drag of `data` along `path` (screen pixels); OLE must be initialised on this thread.
inline Outcome drag(IDataObject* data, const std::vector<POINT>& path, ULONGLONG timeoutMs = 20000) {
    auto* source = new PathSource(path, timeoutMs);
    DWORD effect = DROPEFFECT_NONE;
    HRESULT result = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    Outcome outcome{result, effect, source->timedOut()};
    source->Release();
    return outcome;
}

}  // namespace drag_driver
