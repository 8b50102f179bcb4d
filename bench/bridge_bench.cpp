// One bridge call through the IPC scheme handler, parse included: a local page's granted
// "plugin:app|version", and a remote page's refused "plugin:window|start_dragging".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "config/context.h"
#include "core/app/shell.h"
#include "core/names.h"

namespace {

using namespace porthole;

// A backend that does nothing: only the bridge's own work is measured.
class QuietBackend final : public Backend {
public:
    std::string_view osName() const override { return "linux"; }
    ForeignLinks foreignLinks() const override { return ForeignLinks::Shell; }
    int run(std::function<void()> ready) override {
        ready();
        return 0;
    }
    void exit(int) override {}
    void post(std::function<void()> task) override { task(); }
    void postDelayed(std::chrono::milliseconds, std::function<void()>) override {}
    bool watchNetwork(SystemEventSink&) override { return false; }
    Result<void> createWindow(const WindowDefinition&, const Icon&, WindowEventSink&) override { return {}; }
    void destroyWindow(const std::string&) override {}
    WindowState windowState(const std::string&) const override { return {}; }
    void setFullscreen(const std::string&, bool) override {}
    void startDragging(const std::string&) override {}
    void toggleMaximize(const std::string&) override {}
    std::vector<Monitor> monitors() const override { return {}; }
    std::optional<Monitor> primaryMonitor() const override { return std::nullopt; }
    PhysicalPosition cursorPosition() const override { return {}; }
    Result<void> createWebView(const std::string&, const WebViewSetup&, WebViewEventSink&) override { return {}; }
    void destroyWebView(const std::string&) override {}
    void navigate(const std::string&, const std::string&) override {}
    void evaluateScript(const std::string&, const std::string&) override {}
    void setColorScheme(const std::string&, Theme) override {}
};

constexpr std::string_view kKey = "bench-invoke-key-0123";

HttpRequest request(std::string_view encodedCommand, std::string_view origin) {
    HttpRequest r;
    r.method = "POST";
    r.url = "ipc://localhost/" + std::string(encodedCommand);
    r.headers = {{"Content-Type", "application/json"},
                 {std::string(names::kCallbackHeader), "3735928559"},
                 {std::string(names::kErrorHeader), "3054464685"},
                 {std::string(names::kInvokeKeyHeader), std::string(kKey)},
                 {"Origin", std::string(origin)},
                 {"Accept", "*/*"},
                 {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0"}};
    r.body = {'{', '}'};
    return r;
}

void dispatch(benchmark::State& state, const HttpRequest& prototype, std::string_view expectedKind) {
    auto context = meludora::buildContext();
    if (!context) {
        state.SkipWithError(context.message().c_str());
        return;
    }
    QuietBackend backend;
    Shell shell(backend, *context, std::string(kKey));
    (void)shell.run();

    HttpResponse last;
    for (auto _ : state) {
        shell.schemeRequest("main", std::string(names::kIpcScheme), prototype, [&](HttpResponse r) { last = std::move(r); });
        benchmark::DoNotOptimize(last.body.data());
    }
    if (last.header(names::kResponseHeader) != expectedKind) state.SkipWithError("unexpected answer");
}

void BM_AllowedCall(benchmark::State& state) {
    dispatch(state, request("plugin%3Aapp%7Cversion", "porthole://localhost"), "ok");
}
BENCHMARK(BM_AllowedCall);

void BM_RefusedCall(benchmark::State& state) {
    dispatch(state, request("plugin%3Awindow%7Cstart_dragging", "https://jogar.meludora.com.br"), "error");
}
BENCHMARK(BM_RefusedCall);

}  // namespace
