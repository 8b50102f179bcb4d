// Our loader on Windows (run under wine): the machine view it reads, and the whole path from the
// runtime search to the stand-in engine's entry point, its retry and the handler's result.
#include "stand_in_engine/stand_in_engine.h"

#include "win32/com_ptr.h"
#include "win32/environment_options.h"
#include "win32/loader_system.h"
#include "win32/webview2_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace porthole::win32 {
namespace {

using webview2::RegistryRoot;
using webview2::RegistryView;

std::wstring executableFolder() {
    std::wstring path = Win32LoaderSystem().executablePath();
    return path.substr(0, path.find_last_of(L'\\'));
}

// Environment variables that steer the loader, cleared around every test.
constexpr const wchar_t* kLoaderVariables[] = {
    L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_USER_DATA_FOLDER",   L"WEBVIEW2_RELEASE_CHANNELS",
    L"WEBVIEW2_CHANNEL_SEARCH_KIND",       L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"WEBVIEW2_USE_EDGE_VIEW",
};

void clearLoaderVariables() {
    for (const wchar_t* name : kLoaderVariables) SetEnvironmentVariableW(name, nullptr);
}

// A registry key of the test's own, removed again afterwards.
class ScratchKey {
public:
    ScratchKey(HKEY root, REGSAM view) : root_(root), view_(view) {
        path_ = L"Software\\MeludoraLoaderTest\\" + std::to_wstring(GetCurrentProcessId());
        EXPECT_EQ(RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    ~ScratchKey() {
        if (key_) RegCloseKey(key_);
        RegDeleteKeyExW(root_, path_.c_str(), view_, 0);
        HKEY parent = nullptr;
        if (RegOpenKeyExW(root_, L"Software", 0, KEY_ALL_ACCESS | view_, &parent) == ERROR_SUCCESS) {
            RegDeleteKeyExW(parent, L"MeludoraLoaderTest", view_, 0);
            RegCloseKey(parent);
        }
    }
    void set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    void setText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
        set(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    const std::wstring& path() const { return path_; }

private:
    HKEY root_;
    REGSAM view_;
    std::wstring path_;
    HKEY key_ = nullptr;
};

TEST(Win32LoaderSystemTest, EnvironmentVariables) {
    Win32LoaderSystem system;
    SetEnvironmentVariableW(L"MELUDORA_LOADER_TEST", nullptr);
    EXPECT_EQ(system.environmentVariable(L"MELUDORA_LOADER_TEST"), std::nullopt);
    SetEnvironmentVariableW(L"MELUDORA_LOADER_TEST", L"");
    EXPECT_EQ(system.environmentVariable(L"MELUDORA_LOADER_TEST"), std::wstring());
    std::wstring longValue(1000, L'x');
    SetEnvironmentVariableW(L"MELUDORA_LOADER_TEST", longValue.c_str());
    EXPECT_EQ(system.environmentVariable(L"MELUDORA_LOADER_TEST"), longValue);
    SetEnvironmentVariableW(L"MELUDORA_LOADER_TEST", nullptr);
}

TEST(Win32LoaderSystemTest, RegistryValuesOfEachKind) {
    Win32LoaderSystem system;
    ScratchKey key(HKEY_CURRENT_USER, 0);
    key.setText(L"text", L"C:\\Runtime\\120.0.0.0");
    DWORD number = 1;
    key.set(L"number", REG_DWORD, &number, sizeof number);
    SetEnvironmentVariableW(L"MELUDORA_LOADER_TEST", L"D:\\Expanded");
    key.setText(L"expandable", L"%MELUDORA_LOADER_TEST%\\data", REG_EXPAND_SZ);
    key.setText(L"long", std::wstring(2000, L'y'));

    auto read = [&](const wchar_t* name) {
        return system.registryValue(RegistryRoot::CurrentUser, key.path(), name, RegistryView::Native);
    };
    EXPECT_EQ(read(L"text"), L"C:\\Runtime\\120.0.0.0");
    EXPECT_EQ(read(L"number"), L"1");
    EXPECT_EQ(read(L"expandable"), L"D:\\Expanded\\data");
    EXPECT_EQ(read(L"long"), std::wstring(2000, L'y'));
    EXPECT_EQ(read(L"missing"), std::nullopt);
    EXPECT_EQ(system.registryValue(RegistryRoot::CurrentUser, key.path() + L"\\nothing", L"text", RegistryView::Native),
              std::nullopt);
    SetEnvironmentVariableW(L"MELUDORA_LOADER_TEST", nullptr);
}

TEST(Win32LoaderSystemTest, ThirtyTwoBitViewOfTheMachineKey) {
    Win32LoaderSystem system;
    ScratchKey key(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
    key.setText(L"EBWebView", L"C:\\Runtime\\120.0.0.0");
    EXPECT_EQ(system.registryValue(RegistryRoot::LocalMachine, key.path(), L"EBWebView", RegistryView::Wow32),
              L"C:\\Runtime\\120.0.0.0");
    EXPECT_EQ(system.registryValue(RegistryRoot::LocalMachine, key.path(), L"EBWebView", RegistryView::Native),
              std::nullopt);
}

TEST(Win32LoaderSystemTest, FilesExecutableAndPackage) {
    Win32LoaderSystem system;
    std::wstring exe = system.executablePath();
    ASSERT_GT(exe.size(), 4u);
    EXPECT_EQ(CompareStringOrdinal(exe.c_str() + exe.size() - 4, -1, L".exe", -1, TRUE), CSTR_EQUAL);
    EXPECT_TRUE(system.fileExists(exe));
    EXPECT_FALSE(system.fileExists(executableFolder()));
    EXPECT_FALSE(system.fileExists(exe + L".missing"));
    // A test run is no packaged application.
    EXPECT_EQ(system.packageInGraph(L"Microsoft.WebView2Runtime.Stable_8wekyb3d8bbwe"), std::nullopt);
}

// What the application's completion handler received.
class RecordingHandler final : public ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, iidOf<IUnknown>()) ||
            IsEqualIID(iid, iidOf<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>())) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* environment) override {
        ++invocations;
        result = errorCode;
        if (environment) {
            LPWSTR version = nullptr;
            if (SUCCEEDED(environment->get_BrowserVersionString(&version)) && version) {
                environmentVersion = version;
                CoTaskMemFree(version);
            }
        }
        return S_OK;
    }

    // Runs the message loop until the handler was invoked, or for at most five seconds.
    void awaitInvocation() {
        DWORD deadline = GetTickCount() + 5000;
        while (invocations == 0 && static_cast<LONG>(deadline - GetTickCount()) > 0) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (invocations == 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }

    std::atomic<ULONG> references{1};
    int invocations = 0;
    HRESULT result = S_OK;
    std::wstring environmentVersion;
};

// Environment options that answer only ICoreWebView2EnvironmentOptions and note which IIDs were asked.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define NOT_IMPLEMENTED(method, params) \
    HRESULT STDMETHODCALLTYPE method params override { return E_NOTIMPL; }
class PlainOptions final : public ICoreWebView2EnvironmentOptions {
public:
    PORTHOLE_WV2_SLOTS_ICoreWebView2EnvironmentOptions(NOT_IMPLEMENTED)
#pragma GCC diagnostic pop

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, iidOf<ICoreWebView2EnvironmentOptions7>())) askedForOptions7 = true;
        if (IsEqualIID(iid, iidOf<IUnknown>()) || IsEqualIID(iid, iidOf<ICoreWebView2EnvironmentOptions>())) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    std::atomic<ULONG> references{1};
    bool askedForOptions7 = false;
};

// The stand-in engine copied into a runtime folder beside the test executable.
class StandInRuntimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        runtimeFolder_ = executableFolder() + L"\\loader-test-runtime";
        std::wstring dllFolder = runtimeFolder_ + L"\\EBWebView\\x64";
        CreateDirectoryW(runtimeFolder_.c_str(), nullptr);
        CreateDirectoryW((runtimeFolder_ + L"\\EBWebView").c_str(), nullptr);
        CreateDirectoryW(dllFolder.c_str(), nullptr);
        std::wstring dll = dllFolder + L"\\EmbeddedBrowserWebView.dll";
        // Overwrite a copy left by an earlier run; a copy still loaded cannot be replaced, which is fine.
        CopyFileW((executableFolder() + L"\\stand_in_engine.dll").c_str(), dll.c_str(), FALSE);
        standIn_ = LoadLibraryW(dll.c_str());
        ASSERT_NE(standIn_, nullptr) << GetLastError();
        reset_ = reinterpret_cast<StandInResetFn>(reinterpret_cast<void*>(GetProcAddress(standIn_, "StandInReset")));
        callCount_ =
            reinterpret_cast<StandInCallCountFn>(reinterpret_cast<void*>(GetProcAddress(standIn_, "StandInCallCount")));
        call_ = reinterpret_cast<StandInCallFn>(reinterpret_cast<void*>(GetProcAddress(standIn_, "StandInCall")));
        ASSERT_TRUE(reset_ && callCount_ && call_);
    }

    void SetUp() override {
        ASSERT_NE(standIn_, nullptr);
        clearLoaderVariables();
        SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", runtimeFolder_.c_str());
        behave({{}, FALSE});
    }
    void TearDown() override { clearLoaderVariables(); }

    void behave(StandInBehaviour behaviour) { reset_(&behaviour); }
    int calls() const { return callCount_(); }
    StandInEnvironmentCall call(int index) const {
        StandInEnvironmentCall recorded{};
        EXPECT_TRUE(call_(index, &recorded));
        return recorded;
    }

    static inline std::wstring runtimeFolder_;
    static inline HMODULE standIn_ = nullptr;
    static inline StandInResetFn reset_ = nullptr;
    static inline StandInCallCountFn callCount_ = nullptr;
    static inline StandInCallFn call_ = nullptr;
};

TEST_F(StandInRuntimeTest, VersionOfTheRuntimeInTheBrowserFolder) {
    Win32LoaderSystem system;
    EXPECT_EQ(system.fileProductVersion(runtimeFolder_ + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"),
              STAND_IN_VERSION);

    LPWSTR version = nullptr;
    ASSERT_EQ(getAvailableBrowserVersionString(nullptr, &version), S_OK);
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version, STAND_IN_VERSION);
    CoTaskMemFree(version);

    EXPECT_EQ(getAvailableBrowserVersionString(nullptr, nullptr), E_POINTER);
}

TEST_F(StandInRuntimeTest, NoRuntimeInTheBrowserFolder) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", executableFolder().c_str());
    LPWSTR version = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(getAvailableBrowserVersionString(nullptr, &version), static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(version, nullptr);

    RecordingHandler handler;
    EXPECT_EQ(createEnvironmentWithOptions(nullptr, L"C:\\profile", nullptr, &handler),
              static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(handler.invocations, 0);
    EXPECT_EQ(calls(), 0);
}

TEST_F(StandInRuntimeTest, CreatesTheEnvironmentThroughTheEntryPoint) {
    for (BOOL deferred : {FALSE, TRUE}) {
        behave({{}, deferred});
        RecordingHandler handler;
        PlainOptions options;
        ASSERT_EQ(createEnvironmentWithOptions(nullptr, L"C:\\Users\\me\\AppData\\Local\\com.meludora.app", &options,
                                               &handler),
                  S_OK);
        handler.awaitInvocation();
        EXPECT_EQ(handler.invocations, 1) << deferred;
        EXPECT_EQ(handler.result, S_OK);
        EXPECT_EQ(handler.environmentVersion, STAND_IN_VERSION);  // the engine's own object came through
        EXPECT_EQ(handler.references, 1u) << "the loader let go of the application's handler";
        EXPECT_TRUE(options.askedForOptions7);
        EXPECT_EQ(options.references, 1u);

        ASSERT_EQ(calls(), 1);
        StandInEnvironmentCall recorded = call(0);
        EXPECT_EQ(recorded.firstArgument, TRUE);
        EXPECT_EQ(recorded.runtimeKind, 1);  // fixed-version runtime from the browser folder
        EXPECT_FALSE(recorded.userDataFolderIsNull);
        EXPECT_STREQ(recorded.userDataFolder, L"C:\\Users\\me\\AppData\\Local\\com.meludora.app");
        EXPECT_EQ(recorded.environmentOptions, static_cast<IUnknown*>(&options));
    }
}

TEST_F(StandInRuntimeTest, UserDataFolderOverrideReachesTheRuntime) {
    SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", L"E:\\elsewhere");
    RecordingHandler handler;
    ASSERT_EQ(createEnvironmentWithOptions(nullptr, L"C:\\profile", nullptr, &handler), S_OK);
    ASSERT_EQ(calls(), 1);
    EXPECT_STREQ(call(0).userDataFolder, L"E:\\elsewhere");

    SetEnvironmentVariableW(L"WEBVIEW2_USER_DATA_FOLDER", nullptr);
    behave({{}, FALSE});
    ASSERT_EQ(createEnvironmentWithOptions(nullptr, nullptr, nullptr, &handler), S_OK);
    ASSERT_EQ(calls(), 1);
    EXPECT_TRUE(call(0).userDataFolderIsNull);
}

TEST_F(StandInRuntimeTest, OneRetryOfAFailedCreation) {
    constexpr int SUCCEED = STAND_IN_SUCCEED, REFUSE = STAND_IN_REFUSE, REPORT = STAND_IN_REPORT_FAILURE;
    struct Case {
        const char* what;
        StandInBehaviour behaviour;
        HRESULT returned;     // by createEnvironmentWithOptions
        int invocations;      // of the application's handler
        HRESULT reported;     // to the application's handler
        int entryCalls;
    };
    const Case cases[] = {
        {"reported failure, then success", {{REPORT, SUCCEED}, FALSE}, S_OK, 1, S_OK, 2},
        {"reported failure from the message loop, then success", {{REPORT, SUCCEED}, TRUE}, S_OK, 1, S_OK, 2},
        {"two reported failures", {{REPORT, REPORT}, TRUE}, S_OK, 1, STAND_IN_ASYNC_FAILURE, 2},
        {"refused call, then success", {{REFUSE, SUCCEED}, TRUE}, S_OK, 1, S_OK, 2},
        {"refused call, then reported failure", {{REFUSE, REPORT}, FALSE}, S_OK, 1, STAND_IN_ASYNC_FAILURE, 2},
        {"reported failure, then refused call", {{REPORT, REFUSE}, TRUE}, S_OK, 1, STAND_IN_SYNC_FAILURE, 2},
        {"two refused calls", {{REFUSE, REFUSE}, FALSE}, STAND_IN_SYNC_FAILURE, 0, S_OK, 2},
    };
    for (const Case& c : cases) {
        behave(c.behaviour);
        RecordingHandler handler;
        EXPECT_EQ(createEnvironmentWithOptions(nullptr, L"C:\\profile", nullptr, &handler), c.returned) << c.what;
        if (c.invocations) handler.awaitInvocation();
        EXPECT_EQ(handler.invocations, c.invocations) << c.what;
        if (c.invocations) {
            EXPECT_EQ(handler.result, c.reported) << c.what;
        }
        EXPECT_EQ(calls(), c.entryCalls) << c.what;
        EXPECT_EQ(handler.references, 1u) << c.what;
    }
}

}  // namespace
}  // namespace porthole::win32

namespace porthole::win32 {
namespace {

// A runtime registered per user for the internal channel only: outside the release channels an
// application's options name, so the engine check with the program's own options must say "missing"
// exactly when the creation with those options finds nothing.
TEST_F(StandInRuntimeTest, TheEngineCheckSearchesTheChannelsOfTheCreation) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    const std::wstring versioned = executableFolder() + L"\\loader-test-channel\\" STAND_IN_VERSION;
    for (const std::wstring& folder : {executableFolder() + L"\\loader-test-channel", versioned,
                                       versioned + L"\\EBWebView", versioned + L"\\EBWebView\\x64"})
        CreateDirectoryW(folder.c_str(), nullptr);
    CopyFileW((executableFolder() + L"\\stand_in_engine.dll").c_str(),
              (versioned + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str(), FALSE);
    const std::wstring clientState = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\" +
                                     std::wstring(webview2::kChannels[4].productGuid);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, clientState.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(versioned.c_str()),
                   static_cast<DWORD>((versioned.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    LPWSTR version = nullptr;
    const HRESULT anyChannel = getAvailableBrowserVersionString(nullptr, &version);
    CoTaskMemFree(version);
    ComPtr<ICoreWebView2EnvironmentOptions> options(makeEnvironmentOptions({}));
    version = nullptr;
    const HRESULT programsCheck = getAvailableBrowserVersionStringWithOptions(nullptr, options.get(), &version);
    CoTaskMemFree(version);
    RecordingHandler handler;
    const HRESULT created = createEnvironmentWithOptions(nullptr, L"C:\\profile", options.get(), &handler);
    RegDeleteKeyExW(HKEY_CURRENT_USER, clientState.c_str(), KEY_WOW64_32KEY, 0);

    EXPECT_EQ(anyChannel, S_OK) << "the internal channel's runtime was not found at all";
    EXPECT_EQ(programsCheck, static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(created, static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(handler.invocations, 0);
}

}  // namespace
}  // namespace porthole::win32
