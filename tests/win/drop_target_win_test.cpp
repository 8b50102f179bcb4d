// The shell's drop target against a data object that owns its file list: the dragged paths are
// reported, and every medium the target takes is handed back through the medium's own release rule.
// Drags without files go to the engine's own target, unchanged, and the engine's target registered on
// a window is kept when the shell's target replaces it.
#include "win32/drop_target.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace porthole::win32 {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Counts the releases of the reference a medium carries for its owner.
class MediumOwner final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ++releases;
        return --references;
    }
    std::atomic<ULONG> references{1};
    int releases = 0;
};

// A data object whose CF_HDROP list stays its own: each GetData hands out a medium whose release
// goes back to the owner and must not free the list.
class FileList final : public IDataObject {
public:
    explicit FileList(const std::vector<std::wstring>& files) {
        std::wstring names;
        for (const auto& file : files) names += file + L'\0';
        names += L'\0';
        const SIZE_T bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
        list_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(list_));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
        GlobalUnlock(list_);
    }
    ~FileList() { GlobalFree(list_); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDataObject)) return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
        ++handedOut;
        owner.AddRef();
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = list_;
        medium->pUnkForRelease = &owner;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    bool listIntact() const { return GlobalSize(list_) != 0 && GlobalFlags(list_) != GMEM_INVALID_HANDLE; }

    MediumOwner owner;
    int handedOut = 0;

private:
    HGLOBAL list_;
};
// A data object with text only.
class TextData final : public IDataObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDataObject)) return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium || format->cfFormat != CF_UNICODETEXT || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        static const wchar_t text[] = L"raspadinha";
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
        std::memcpy(GlobalLock(medium->hGlobal), text, sizeof text);
        GlobalUnlock(medium->hGlobal);
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format && format->cfFormat == CF_UNICODETEXT ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// The engine's own target: records every call with its arguments and answers with its own effect
// and result, which the shell's target must hand back as they are.
class EngineTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDropTarget)) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
        return answer("enter", data, keys, point, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
        return answer("over", nullptr, keys, point, effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        calls.push_back("leave");
        return result;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
        return answer("drop", data, keys, point, effect);
    }

    std::atomic<ULONG> references{1};
    std::vector<std::string> calls;
    DWORD effectAnswer = DROPEFFECT_MOVE;
    HRESULT result = S_OK;

private:
    HRESULT answer(const char* name, IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
        calls.push_back(std::string(name) + (data ? " data" : "") + " keys=" + std::to_string(keys) + " at " +
                        std::to_string(point.x) + "," + std::to_string(point.y) +
                        " offered=" + std::to_string(effect ? *effect : 0xFFFF));
        if (effect) *effect = effectAnswer;
        return result;
    }
};
#pragma GCC diagnostic pop

HWND makeWindow(HWND parent) {
    static const wchar_t* className = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DropTargetTestWindow";
        RegisterClassW(&windowClass);
        return L"DropTargetTestWindow";
    }();
    return CreateWindowExW(0, className, L"", parent ? WS_CHILD : WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, parent,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

TEST(ShellDropTarget, HandsDragsWithoutFilesToTheEngineUnchanged) {
    struct Case {
        const char* name;
        bool drops;  // drop, or leave
        DWORD engineEffect;
        HRESULT engineResult;
    };
    const Case cases[] = {
        {"dropped and taken as a move", true, DROPEFFECT_MOVE, S_OK},
        {"dropped and refused", true, DROPEFFECT_NONE, S_OK},
        {"dropped with an engine failure", true, DROPEFFECT_LINK, E_UNEXPECTED},
        {"left", false, DROPEFFECT_COPY, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineTarget engine;
        engine.effectAnswer = c.engineEffect;
        engine.result = c.engineResult;
        std::vector<DragEvent> reports;
        IDropTarget* target = makeDropTarget(nullptr, [&](const DragEvent& event) { reports.push_back(event); }, &engine);
        EXPECT_EQ(engine.references, 2u) << "the shell's target does not hold the engine's";
        TextData text;

        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target->DragEnter(&text, MK_LBUTTON, POINTL{30, 40}, &effect), c.engineResult);
        EXPECT_EQ(effect, c.engineEffect);
        effect = DROPEFFECT_MOVE;
        EXPECT_EQ(target->DragOver(MK_LBUTTON | MK_SHIFT, POINTL{31, 41}, &effect), c.engineResult);
        EXPECT_EQ(effect, c.engineEffect);
        effect = DROPEFFECT_COPY;
        std::vector<std::string> expected{"enter data keys=1 at 30,40 offered=3", "over keys=5 at 31,41 offered=2"};
        if (c.drops) {
            EXPECT_EQ(target->Drop(&text, 0, POINTL{32, 42}, &effect), c.engineResult);
            EXPECT_EQ(effect, c.engineEffect);
            expected.push_back("drop data keys=0 at 32,42 offered=1");
        } else {
            EXPECT_EQ(target->DragLeave(), c.engineResult);
            expected.push_back("leave");
        }
        EXPECT_EQ(engine.calls, expected);
        EXPECT_TRUE(reports.empty()) << "a drag without files became the window's drag events";

        // The next drag carries files: the window's events, and nothing of it reaches the engine.
        FileList files({L"C:\\bilhetes\\tres.txt"});
        engine.calls.clear();
        effect = DROPEFFECT_COPY;
        EXPECT_EQ(target->DragEnter(&files, MK_LBUTTON, POINTL{1, 2}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        target->DragOver(MK_LBUTTON, POINTL{3, 4}, &effect);
        target->Drop(&files, 0, POINTL{5, 6}, &effect);
        EXPECT_TRUE(engine.calls.empty()) << "a file drag reached the engine: " << engine.calls.front();
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_EQ(reports[2].kind, DragKind::Drop);
        EXPECT_EQ(reports[2].paths, std::vector<std::string>{"C:\\bilhetes\\tres.txt"});

        target->Release();
        EXPECT_EQ(engine.references, 1u) << "the engine's target was not released with the shell's";
    }
}

TEST(ShellDropTarget, WithoutAnEngineTargetRefusesDragsWithoutFiles) {
    std::vector<DragEvent> reports;
    IDropTarget* target = makeDropTarget(nullptr, [&](const DragEvent& event) { reports.push_back(event); }, nullptr);
    TextData text;
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(&text, MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragOver(MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_TRUE(reports.empty());
    target->Release();
}

// The engine's registration on its window is replaced by the shell's, which keeps the engine's target:
// a drag without files that OLE delivers to the window reaches it.
TEST(ReplaceDropTarget, KeepsTheEnginesRegisteredTarget) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    HWND container = makeWindow(nullptr);
    HWND content = makeWindow(container);
    ASSERT_TRUE(content);
    EngineTarget engine;
    ASSERT_EQ(RegisterDragDrop(content, &engine), S_OK);
    const ULONG registered = engine.references;

    std::vector<DragEvent> reports;
    ASSERT_TRUE(replaceDropTarget(content, container, [&](const DragEvent& event) { reports.push_back(event); }));
    auto* now = static_cast<IDropTarget*>(GetPropW(content, L"OleDropTargetInterface"));
    ASSERT_NE(now, nullptr) << "no target registered on the window";
    ASSERT_NE(now, static_cast<IDropTarget*>(&engine)) << "the engine's target is still the registered one";
    EXPECT_EQ(engine.references, registered) << "the engine's target lost the reference its registration held";

    TextData text;
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(now->DragEnter(&text, MK_LBUTTON, POINTL{7, 8}, &effect), S_OK);
    EXPECT_EQ(now->DragLeave(), S_OK);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"enter data keys=1 at 7,8 offered=1", "leave"}));

    ASSERT_EQ(RevokeDragDrop(content), S_OK);
    EXPECT_EQ(engine.references, 1u) << "the engine's target is still held after the shell's went";
    DestroyWindow(container);
}

TEST(ReplaceDropTarget, WithoutAnEngineRegistrationStandsAlone) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    HWND container = makeWindow(nullptr);
    HWND content = makeWindow(container);
    std::vector<DragEvent> reports;
    ASSERT_TRUE(replaceDropTarget(content, container, [&](const DragEvent& event) { reports.push_back(event); }));
    auto* now = static_cast<IDropTarget*>(GetPropW(content, L"OleDropTargetInterface"));
    ASSERT_NE(now, nullptr);
    FileList files({L"C:\\bilhetes\\quatro.txt"});
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(now->DragEnter(&files, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    now->DragLeave();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].kind, DragKind::Enter);
    EXPECT_EQ(reports[1].kind, DragKind::Leave);
    RevokeDragDrop(content);
    DestroyWindow(container);
}

TEST(FileDropTarget, ReportsThePathsAndHandsEveryMediumBack) {
    std::vector<DragEvent> reports;
    IDropTarget* target = makeDropTarget(nullptr, [&](const DragEvent& event) { reports.push_back(event); }, nullptr);
    FileList data({L"C:\\bilhetes\\um.txt", L"C:\\bilhetes\\dois.png"});

    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, POINTL{10, 20}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragOver(MK_LBUTTON, POINTL{11, 21}, &effect), S_OK);
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->Drop(&data, 0, POINTL{12, 22}, &effect), S_OK);
    target->Release();

    ASSERT_EQ(reports.size(), 3u);
    const std::vector<std::string> paths{"C:\\bilhetes\\um.txt", "C:\\bilhetes\\dois.png"};
    EXPECT_EQ(reports[0].kind, DragKind::Enter);
    EXPECT_EQ(reports[0].paths, paths);
    EXPECT_EQ(reports[1].kind, DragKind::Over);
    EXPECT_EQ(reports[2].kind, DragKind::Drop);
    EXPECT_EQ(reports[2].paths, paths);

    ASSERT_EQ(data.handedOut, 2);
    EXPECT_EQ(data.owner.releases, data.handedOut) << "a medium was not handed back to its owner";
    EXPECT_EQ(data.owner.references, 1u);
    EXPECT_TRUE(data.listIntact()) << "the target freed a file list that belongs to the data object";
}

}  // namespace
}  // namespace porthole::win32
