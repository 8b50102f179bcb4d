#include "win32/backend.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "core/files.h"
#include "win32/com_ptr.h"
#include "win32/dpi.h"
#include "win32/missing_engine_dialog.h"
#include "win32/tray.h"
#include "win32/webview.h"
#include "win32/wide_text.h"

namespace porthole::win32 {
namespace {

constexpr UINT kRunTasks = WM_APP + 1;
constexpr UINT kFirstTurn = WM_APP + 2;
constexpr const wchar_t* kMessageWindowClass = L"PortholeMessages";

LRESULT CALLBACK messageProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    if (backend && message == kRunTasks) {
        backend->runPostedTasks();
        return 0;
    }
    if (backend && message == kFirstTurn) {
        backend->firstTurn();
        return 0;
    }
    if (backend && message == WM_TIMER) {
        backend->runTimer(wParam);
        return 0;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

// The local application-data folder joined with the identifier, created with its parents.
Result<std::wstring> prepareProfileFolder(const std::string& identifier) {
    PWSTR base = nullptr;
    HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base);
    std::wstring folder = SUCCEEDED(result) && base ? std::wstring(base) : std::wstring();
    CoTaskMemFree(base);
    if (FAILED(result)) return fail("could not find the local application-data folder: " + hresultText(result));
    folder += L"\\" + widen(identifier);
    auto created = createDirectories(narrow(folder));
    if (!created) return created.error();
    return folder;
}

BOOL CALLBACK collectMonitor(HMONITOR handle, HDC, LPRECT, LPARAM list);

Monitor describeMonitor(HMONITOR handle);

}  // namespace

Win32Backend::Win32Backend(bool engineAvailable) : engineAvailable_(engineAvailable) {
    // Before the first window of any kind: a window keeps the awareness it was created with.
    enableDpiAwareness();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = messageProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kMessageWindowClass;
    RegisterClassExW(&windowClass);
    messageWindow_ = CreateWindowExW(0, kMessageWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    if (messageWindow_) SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Backend::~Win32Backend() {
    trays_.reset();
    webviews_.clear();
    windows_.clear();
    if (messageWindow_) {
        SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, 0);
        DestroyWindow(messageWindow_);
    }
}

int Win32Backend::run(std::function<void()> ready) {
    ready_ = std::move(ready);
    PostMessageW(messageWindow_, kFirstTurn, 0, 0);
    MSG message;
    int code = 0;
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            code = 1;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return code;
}

void Win32Backend::firstTurn() {
    if (auto ready = std::exchange(ready_, nullptr)) ready();
}

void Win32Backend::exit(int code) { PostQuitMessage(code); }

void Win32Backend::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(tasksLock_);
        tasks_.push_back(std::move(task));
    }
    PostMessageW(messageWindow_, kRunTasks, 0, 0);
}

void Win32Backend::postDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
    const UINT_PTR id = nextTimer_++;
    timers_.emplace(id, std::move(task));
    const UINT milliseconds = static_cast<UINT>(std::max<std::chrono::milliseconds::rep>(delay.count(), USER_TIMER_MINIMUM));
    if (!SetTimer(messageWindow_, id, milliseconds, nullptr)) {
        // Without a timer the task would never run: run it on the next turn instead.
        auto it = timers_.find(id);
        post(std::move(it->second));
        timers_.erase(it);
    }
}

void Win32Backend::runTimer(UINT_PTR id) {
    KillTimer(messageWindow_, id);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    auto task = std::move(it->second);
    timers_.erase(it);
    task();
}

void Win32Backend::runPostedTasks() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(tasksLock_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

NativeWindow* Win32Backend::findWindow(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

WebView* Win32Backend::findWebView(const std::string& label) const {
    auto it = webviews_.find(label);
    return it == webviews_.end() ? nullptr : it->second.get();
}

Result<void> Win32Backend::createWindow(const WindowDefinition& definition, const Icon& icon,
                                        WindowEventSink& sink) {
    if (findWindow(definition.label))
        return fail("a window with label `" + definition.label + "` already exists");
    auto window = createNativeWindow(definition, icon, sink);
    if (!window) return window.error();
    windows_.emplace(definition.label, std::shared_ptr<NativeWindow>(std::move(*window)));
    return {};
}

void Win32Backend::destroyWindow(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    std::shared_ptr<NativeWindow> window = std::move(it->second);
    windows_.erase(it);
    // Its web views go with it: the core names them by the window's label.
    for (auto view = webviews_.begin(); view != webviews_.end();) {
        if (view->first == label) view = webviews_.erase(view);
        else ++view;
    }
    window.reset();
}

WindowState Win32Backend::windowState(const std::string& label) const {
    const NativeWindow* window = findWindow(label);
    return window ? nativeWindowState(*window) : WindowState{};
}

void Win32Backend::setFullscreen(const std::string& label, bool fullscreen) {
    if (NativeWindow* window = findWindow(label)) setNativeFullscreen(*window, fullscreen);
}

void Win32Backend::startDragging(const std::string& label) {
    NativeWindow* window = findWindow(label);
    if (!window || !window->handle) return;
    ReleaseCapture();
    SendMessageW(window->handle, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void Win32Backend::toggleMaximize(const std::string& label) {
    NativeWindow* window = findWindow(label);
    if (!window || !window->handle) return;
    ShowWindow(window->handle, IsZoomed(window->handle) ? SW_RESTORE : SW_MAXIMIZE);
}

namespace {

Monitor describeMonitor(HMONITOR handle) {
    Monitor monitor;
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(handle, &info)) return monitor;
    monitor.name = narrow(info.szDevice);
    monitor.position = {info.rcMonitor.left, info.rcMonitor.top};
    monitor.size = {static_cast<std::uint32_t>(info.rcMonitor.right - info.rcMonitor.left),
                    static_cast<std::uint32_t>(info.rcMonitor.bottom - info.rcMonitor.top)};
    monitor.workAreaPosition = {info.rcWork.left, info.rcWork.top};
    monitor.workAreaSize = {static_cast<std::uint32_t>(info.rcWork.right - info.rcWork.left),
                            static_cast<std::uint32_t>(info.rcWork.bottom - info.rcWork.top)};
    monitor.scaleFactor = monitorScale(handle);
    return monitor;
}

BOOL CALLBACK collectMonitor(HMONITOR handle, HDC, LPRECT, LPARAM list) {
    reinterpret_cast<std::vector<Monitor>*>(list)->push_back(describeMonitor(handle));
    return TRUE;
}

}  // namespace

std::vector<Monitor> Win32Backend::monitors() const {
    std::vector<Monitor> list;
    EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::optional<Monitor> Win32Backend::primaryMonitor() const {
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!primary) return std::nullopt;
    return describeMonitor(primary);
}

PhysicalPosition Win32Backend::cursorPosition() const {
    POINT point{};
    GetCursorPos(&point);
    return {point.x, point.y};
}

Result<void> Win32Backend::createWebView(const std::string& windowLabel, const WebViewSetup& setup,
                                         WebViewEventSink& sink) {
    auto found = windows_.find(windowLabel);
    if (found == windows_.end() || !found->second->handle) return fail("no window with label `" + windowLabel + "`");
    std::shared_ptr<NativeWindow> window = found->second;
    auto profileFolder = prepareProfileFolder(setup.identifier);
    if (!profileFolder) return profileFolder.error();
    if (!engineAvailable_) {
        // The dialog's link opens the browser through the shell, which needs COM on this thread.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        showMissingEngineDialog();
        return fail("Could not find the webview runtime, make sure it is installed");
    }
    auto view = WebView::create(window, setup, *profileFolder, sink,
                                [this](std::function<void()> task) { post(std::move(task)); });
    if (!view) return view.error();
    webviews_[setup.label] = std::move(*view);
    return {};
}

void Win32Backend::destroyWebView(const std::string& webviewLabel) { webviews_.erase(webviewLabel); }

void Win32Backend::navigate(const std::string& webviewLabel, const std::string& url) {
    if (WebView* view = findWebView(webviewLabel)) view->navigate(url);
}

void Win32Backend::evaluateScript(const std::string& webviewLabel, const std::string& script) {
    if (WebView* view = findWebView(webviewLabel)) view->evaluateScript(script);
}

void Win32Backend::setColorScheme(const std::string& webviewLabel, Theme theme) {
    if (WebView* view = findWebView(webviewLabel)) view->setColorScheme(theme);
}

}  // namespace porthole::win32
