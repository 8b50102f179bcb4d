// The shell's drop target against a data object that owns its file list: the dragged paths are
// reported, and every medium the target takes is handed back through the medium's own release rule.
#include "win32/drop_target_win32.h"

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
#pragma GCC diagnostic pop

TEST(FileDropTarget, ReportsThePathsAndHandsEveryMediumBack) {
    std::vector<DragEvent> reports;
    IDropTarget* target = makeFileDropTarget(nullptr, [&](const DragEvent& event) { reports.push_back(event); });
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
