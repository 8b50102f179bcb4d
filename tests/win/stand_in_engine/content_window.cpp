#include "stand_in_engine/content_window.h"

#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "drag_driver.h"
#include "stand_in_engine/com_object.h"
#include "stand_in_engine/engine.h"
#include "stand_in_engine/scenario.h"

namespace stand_in {

namespace {

HWND host = nullptr;
HWND content = nullptr;
bool draggingInPage = false;

std::string textOf(IDataObject* data) {
    FORMATETC format{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&format, &medium))) return {};
    std::wstring text;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        const auto* start = static_cast<const wchar_t*>(GlobalLock(medium.hGlobal));
        if (start) text.assign(start, wcsnlen(start, GlobalSize(medium.hGlobal) / sizeof(wchar_t)));
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return narrow(text);
}

std::vector<std::string> filesOf(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    std::vector<std::string> paths;
    if (!data || FAILED(data->GetData(&format, &medium))) return paths;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        auto drop = static_cast<HDROP>(medium.hGlobal);
        UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
            paths.push_back(narrow(name));
        }
    }
    ReleaseStgMedium(&medium);
    return paths;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class PageDropTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDropTarget)) return E_NOINTERFACE;
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        fromPage_ = draggingInPage;
        const DWORD answer = accepted(effect);
        recordResult({{"drop_target", "enter"},
                      {"from", fromPage_ ? "page" : "outside"},
                      {"text", textOf(data)},
                      {"files", filesOf(data)},
                      {"position", clientPoint(point)},
                      {"effect", answer}});
        if (effect) *effect = answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        const DWORD answer = accepted(effect);
        recordResult({{"drop_target", "over"}, {"position", clientPoint(point)}, {"effect", answer}});
        if (effect) *effect = answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        recordResult({{"drop_target", "leave"}});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        const DWORD answer = accepted(effect);
        const std::vector<std::string> files = filesOf(data);
        recordResult({{"drop_target", "drop"},
                      {"from", fromPage_ ? "page" : "outside"},
                      {"text", textOf(data)},
                      {"files", files},
                      {"position", clientPoint(point)},
                      {"effect", answer}});
        // The engine opens a file dropped on it in place of the page.
        if (answer != DROPEFFECT_NONE && !files.empty()) record("navigates to the dropped file " + files.front());
        if (effect) *effect = answer;
        return S_OK;
    }

private:
    ~PageDropTarget() = default;

    DWORD accepted(const DWORD* offered) const {
        if (!offered || (!fromPage_ && !engine().allowExternalDrop)) return DROPEFFECT_NONE;
        if (*offered & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
        return *offered & DROPEFFECT_COPY;
    }
    static nlohmann::json clientPoint(POINTL point) {
        POINT client{point.x, point.y};
        ScreenToClient(content, &client);
        return {{"x", client.x}, {"y", client.y}};
    }

    std::atomic<ULONG> references_{1};
    bool fromPage_ = false;
};
#pragma GCC diagnostic pop

const wchar_t* windowClass() {
    static const wchar_t* name = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"StandInEngineContent";
        RegisterClassW(&windowClass);
        return L"StandInEngineContent";
    }();
    return name;
}

}  // namespace

void createContentWindow(HWND parent) {
    if (!IsWindow(parent) || (host && IsWindow(host))) return;
    RECT area{};
    GetClientRect(parent, &area);
    host = CreateWindowExW(0, windowClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, area.right,
                           area.bottom, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    content = host ? CreateWindowExW(0, windowClass(), L"", WS_CHILD | WS_VISIBLE, 0, 0, area.right, area.bottom, host,
                                     nullptr, GetModuleHandleW(nullptr), nullptr)
                   : nullptr;
    if (!content) {
        record("content window not created: " + std::to_string(GetLastError()));
        return;
    }
    OleInitialize(nullptr);
    auto* target = new PageDropTarget();
    const HRESULT result = RegisterDragDrop(content, target);
    target->Release();
    record("content window drop target registered " + std::to_string(static_cast<long>(result)));
}

void placeContentWindow(const RECT& bounds) {
    if (!host) return;
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    MoveWindow(host, bounds.left, bounds.top, width, height, TRUE);
    MoveWindow(content, 0, 0, width, height, TRUE);
}

void destroyContentWindow() {
    if (!host) return;
    RevokeDragDrop(content);
    DestroyWindow(host);
    host = content = nullptr;
}

void dragInsidePage(const nlohmann::json& event) {
    const nlohmann::json id = event.value("id", nlohmann::json());
    if (!content) {
        recordResult({{"id", id}, {"event", "page_drag"}, {"error", "no content window"}});
        return;
    }
    RECT area{};
    GetClientRect(content, &area);
    POINT from{area.right / 4, area.bottom / 2}, to{area.right * 3 / 4, area.bottom / 2};
    ClientToScreen(content, &from);
    ClientToScreen(content, &to);
    auto* data = drag_driver::DragData::text(widen(event.value("text", "")));
    draggingInPage = true;
    const drag_driver::Outcome outcome = drag_driver::drag(data, {from, to});
    draggingInPage = false;
    data->Release();
    recordResult({{"id", id},
                  {"event", "page_drag"},
                  {"result", static_cast<long>(outcome.result)},
                  {"effect", outcome.effect},
                  {"timed_out", outcome.timedOut}});
}

}  // namespace stand_in
