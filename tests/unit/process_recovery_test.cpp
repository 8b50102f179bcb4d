// The engine's processes fail under the web view: which failures bring the page back and how (the
// page loaded again, or the web view made again as at start), what is shown again, the bound after
// which the stopped page is shown, and its try-again, through the shell over the recording backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "bridge_harness.h"
#include "core/app/process_recovery.h"
#include "navigation_printing.h"

namespace porthole::testing {
namespace {

using std::chrono::milliseconds;

constexpr const char* kService = "https://jogar.meludora.com.br/";
constexpr const char* kStoppedPage = "porthole://localhost/stopped.html";
constexpr const char* kOfflinePage = "porthole://localhost/offline.html?reason=no-connection";

std::vector<std::string> sources(const std::vector<StartupScript>& scripts) {
    std::vector<std::string> texts;
    for (const auto& script : scripts) texts.push_back(script.source);
    return texts;
}

class Failures : public ::testing::Test {
protected:
    void SetUp() override {
        h.start();
        initial = h.backend.webview("main").setup;
    }

    WebViewEventSink& engine() { return h.backend.webviewSink("main"); }
    const std::vector<std::string>& navigations() { return h.backend.webview("main").navigations; }
    ProcessRecovery::Status status() { return h.shell->processRecovery().status("main").value(); }
    void failed(ProcessFailure failure) {
        engine().processFailed("main", failure);
        h.backend.drain();
    }
    int count(const std::string& call) {
        const auto& calls = h.backend.calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    std::vector<std::string> callsFrom(std::size_t first) {
        const auto& calls = h.backend.calls();
        return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(first, calls.size())), calls.end()};
    }

    BridgeHarness h;
    WebViewSetup initial;
};

TEST_F(Failures, EachKindOfFailureGetsItsAnswerOnALaterTurn) {
    const struct {
        ProcessFailure failure;
        std::vector<std::string> calls;  // what the backend is asked afterwards
    } cases[] = {
        {ProcessFailure::PageExited, {std::string("navigate main -> ") + kService}},
        {ProcessFailure::PageUnresponsive, {std::string("navigate main -> ") + kService}},
        {ProcessFailure::EngineExited,
         {"destroyWebView main", std::string("createWebView main in main -> ") + kService}},
        {ProcessFailure::EndedOnRequest, {}},
        {ProcessFailure::Other, {}},
    };
    for (const auto& c : cases) {
        BridgeHarness fresh;
        fresh.start();
        // What the web view and its window are asked to do (the shell's own timers left out).
        auto actions = [&fresh] {
            std::vector<std::string> found;
            for (const auto& call : fresh.backend.calls())
                if (call.rfind("postDelayed", 0) != 0) found.push_back(call);
            return found;
        };
        const std::size_t before = actions().size();
        fresh.backend.webviewSink("main").processFailed("main", c.failure);
        // Nothing happens inside the engine's own event.
        EXPECT_EQ(actions().size(), before) << processFailureName(c.failure);
        fresh.backend.drain();
        const auto calls = actions();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()), c.calls)
            << processFailureName(c.failure);
        EXPECT_TRUE(fresh.backend.hasWindow("main"));
        EXPECT_FALSE(fresh.backend.exitCode()) << processFailureName(c.failure);
    }
}

TEST_F(Failures, TheNewWebViewIsMadeAsAtStart) {
    failed(ProcessFailure::EngineExited);
    ASSERT_EQ(count("destroyWebView main"), 1);
    ASSERT_EQ(count(std::string("createWebView main in main -> ") + kService), 2);
    ASSERT_TRUE(h.backend.hasWebView("main"));
    const WebViewSetup& again = h.backend.webview("main").setup;
    EXPECT_EQ(h.backend.webview("main").windowLabel, "main");
    EXPECT_EQ(again.label, initial.label);
    EXPECT_EQ(again.startAddress.href(), kService);
    EXPECT_EQ(sources(again.startupScripts), sources(initial.startupScripts));
    EXPECT_EQ(again.customSchemes, initial.customSchemes);
    EXPECT_EQ(again.identifier, initial.identifier);
    EXPECT_EQ(again.userAgent, initial.userAgent);
    EXPECT_EQ(again.privateMode, initial.privateMode);
    EXPECT_EQ(again.dragDrop, initial.dragDrop);
    EXPECT_EQ(again.httpsLocalAddresses, initial.httpsLocalAddresses);
    EXPECT_EQ(again.extraBrowserArguments, initial.extraBrowserArguments);
    // The window and its record stay: no page sees it destroyed, the program goes on.
    EXPECT_EQ(h.shell->webviewLabels(), std::vector<std::string>{"main"});
    EXPECT_EQ(count("destroyWindow main"), 0);
    EXPECT_EQ(h.shell->webviewStartAddress("main")->href(), kService);
}

TEST_F(Failures, WhatWasShownIsWhatComesBack) {
    const struct {
        const char* loaded;  // as the engine reported it
        const char* shown;   // as the shell loads it again
    } cases[] = {
        {kService, kService},
        {"https://jogar.meludora.com.br/raspadinha/7?x=1", "https://jogar.meludora.com.br/raspadinha/7?x=1"},
        {kOfflinePage, kOfflinePage},
        {"https://porthole.localhost/index.html", "porthole://localhost/index.html"},
        {"porthole://localhost/index.html", "porthole://localhost/index.html"},
    };
    for (const auto& c : cases) {
        for (ProcessFailure failure : {ProcessFailure::PageExited, ProcessFailure::EngineExited}) {
            BridgeHarness fresh;
            fresh.start();
            fresh.backend.webviewSink("main").pageLoad("main", c.loaded, false);
            fresh.backend.webviewSink("main").processFailed("main", failure);
            fresh.backend.drain();
            if (failure == ProcessFailure::PageExited) {
                EXPECT_EQ(fresh.backend.webview("main").navigations, std::vector<std::string>{c.shown}) << c.loaded;
            } else {
                EXPECT_EQ(fresh.backend.webview("main").setup.startAddress.href(), c.shown) << c.loaded;
            }
        }
    }
}

TEST_F(Failures, ThreeWithinAMinuteShowTheStoppedPage) {
    for (ProcessFailure last : {ProcessFailure::PageExited, ProcessFailure::PageUnresponsive, ProcessFailure::EngineExited}) {
        BridgeHarness fresh;
        fresh.start();
        auto& backend = fresh.backend;
        backend.webviewSink("main").processFailed("main", ProcessFailure::PageExited);
        backend.drain();
        backend.advance(milliseconds(20000));
        backend.webviewSink("main").processFailed("main", ProcessFailure::PageUnresponsive);
        backend.drain();
        backend.advance(milliseconds(20000));
        backend.webviewSink("main").processFailed("main", last);
        backend.drain();
        auto status = fresh.shell->processRecovery().status("main").value();
        EXPECT_TRUE(status.stopped);
        if (last == ProcessFailure::EngineExited) {
            EXPECT_EQ(backend.webview("main").setup.startAddress.href(), kStoppedPage);
            EXPECT_TRUE(backend.webview("main").navigations.empty());
        } else {
            EXPECT_EQ(backend.webview("main").navigations,
                      (std::vector<std::string>{kService, kService, kStoppedPage}));
        }
    }
}

TEST_F(Failures, FailuresSpreadOverMoreThanAMinuteNeverStop) {
    for (int i = 0; i < 6; ++i) {
        failed(i % 2 ? ProcessFailure::PageExited : ProcessFailure::EngineExited);
        h.backend.advance(milliseconds(30001));
        EXPECT_FALSE(status().stopped) << i;
    }
    EXPECT_EQ(count(std::string("createWebView main in main -> ") + kService), 4);  // at start, then 3 times
    EXPECT_EQ(std::count(navigations().begin(), navigations().end(), kStoppedPage), 0);
}

TEST_F(Failures, OnceStoppedNothingMoreIsTriedByItself) {
    for (int i = 0; i < 3; ++i) failed(ProcessFailure::PageExited);
    ASSERT_TRUE(status().stopped);
    const std::size_t before = h.backend.calls().size();
    for (ProcessFailure failure : {ProcessFailure::PageExited, ProcessFailure::PageUnresponsive, ProcessFailure::EngineExited})
        failed(failure);
    h.backend.advance(milliseconds(120000));
    for (const auto& call : callsFrom(before)) {
        EXPECT_EQ(call.rfind("navigate", 0), std::string::npos) << call;
        EXPECT_EQ(call.rfind("createWebView", 0), std::string::npos) << call;
    }
}

TEST_F(Failures, TryAgainShowsThePageTheFailuresInterruptedAndStartsTheCountOver) {
    engine().pageLoad("main", "https://jogar.meludora.com.br/sala", false);
    for (int i = 0; i < 3; ++i) failed(ProcessFailure::PageExited);
    // The stopped page itself loading is not what is shown again.
    engine().pageLoad("main", "https://porthole.localhost/stopped.html", false);
    ASSERT_TRUE(status().stopped);
    for (const char* tryAgain : {"porthole://localhost/try-again", "https://porthole.localhost/try-again"}) {
        EXPECT_EQ(engine().navigationStarting("main", {tryAgain}), NavigationDecision::Cancel) << tryAgain;
        h.backend.drain();
        EXPECT_EQ(navigations().back(), "https://jogar.meludora.com.br/sala") << tryAgain;
        EXPECT_FALSE(status().stopped);
        EXPECT_EQ(status().recentFailures, 0);
        // Two more failures are brought back by themselves; the third stops again.
        failed(ProcessFailure::PageExited);
        failed(ProcessFailure::PageExited);
        EXPECT_FALSE(status().stopped);
        failed(ProcessFailure::PageExited);
        EXPECT_TRUE(status().stopped);
        EXPECT_EQ(navigations().back(), kStoppedPage);
    }
}

TEST_F(Failures, TryAgainWhileTheShellStillTriesDoesNothing) {
    failed(ProcessFailure::PageExited);
    failed(ProcessFailure::PageExited);
    const std::size_t shown = navigations().size();
    EXPECT_EQ(engine().navigationStarting("main", {"porthole://localhost/try-again"}), NavigationDecision::Cancel);
    h.backend.drain();
    EXPECT_EQ(navigations().size(), shown);
    EXPECT_EQ(status().recentFailures, 2);
    failed(ProcessFailure::PageExited);
    EXPECT_TRUE(status().stopped);
}

TEST_F(Failures, AWebViewThatCannotBeMadeAgainIsTriedABoundedNumberOfTimes) {
    h.backend.failWebViewCreation("the engine cannot start");
    failed(ProcessFailure::EngineExited);
    EXPECT_FALSE(h.backend.hasWebView("main"));
    h.backend.advance(milliseconds(10000));
    EXPECT_TRUE(status().stopped);
    // At start, after the failure, after two more tries; the last one for the stopped page.
    EXPECT_EQ(count(std::string("createWebView main in main -> ") + kService), 3);
    EXPECT_EQ(count(std::string("createWebView main in main -> ") + kStoppedPage), 1);
    h.backend.advance(milliseconds(600000));
    EXPECT_EQ(count(std::string("createWebView main in main -> ") + kStoppedPage), 1);
    EXPECT_TRUE(h.backend.hasWindow("main"));
    EXPECT_FALSE(h.backend.exitCode());
}

TEST_F(Failures, ClosingTheWindowWhileTheEngineStartsAgainEndsNormally) {
    h.backend.whileCreatingWebView([this] { h.backend.windowSink("main").windowCloseRequested("main"); });
    failed(ProcessFailure::EngineExited);
    EXPECT_EQ(h.backend.exitCode(), 0);
    EXPECT_FALSE(h.shell->processRecovery().status("main"));
    // No later try of a web view whose window is gone.
    const auto delays = h.backend.pendingDelays();
    EXPECT_EQ(std::count(delays.begin(), delays.end(), milliseconds(2000)), 0);
}

TEST_F(Failures, AWebViewGoneBeforeTheNextTurnIsLeftAlone) {
    for (ProcessFailure failure : {ProcessFailure::PageExited, ProcessFailure::EngineExited}) {
        BridgeHarness fresh;
        fresh.start();
        fresh.backend.webviewSink("main").processFailed("main", failure);
        fresh.backend.webviewSink("main").pageCloseRequested("main");
        const std::size_t before = fresh.backend.calls().size();
        fresh.backend.drain();
        fresh.backend.advance(milliseconds(120000));
        EXPECT_EQ(fresh.backend.calls().size(), before) << processFailureName(failure);
        EXPECT_FALSE(fresh.backend.hasWebView("main"));
    }
}

TEST(ProcessRecoveryAlone, ALocalStartPageIsShownAgainInItsCanonicalForm) {
    RecordingBackend backend;
    ProcessRecovery recovery(backend);
    recovery.watch("local", url::parse("porthole://localhost/index.html").value());
    auto decision = recovery.failed("local", ProcessFailure::PageExited);
    EXPECT_EQ(decision.action, ProcessRecovery::Action::Reload);
    EXPECT_EQ(decision.address, "porthole://localhost/index.html");
    EXPECT_EQ(recovery.failed("unknown", ProcessFailure::EngineExited).action, ProcessRecovery::Action::None);
}

TEST(ProcessRecoveryAlone, TryAgainAddressesInBothLocalForms) {
    const struct {
        const char* address;
        bool tryAgain;
    } cases[] = {
        {"porthole://localhost/try-again", true},
        {"https://porthole.localhost/try-again", true},
        {"http://porthole.localhost/try-again", true},
        {"porthole://localhost/try-again?x=1", true},
        {"porthole://localhost/try-again/more", false},
        {"porthole://elsewhere/try-again", false},
        {"https://jogar.meludora.com.br/try-again", false},
        {"ipc://localhost/try-again", false},
        {"porthole://localhost/retry-service", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isTryAgainRequest(c.address), c.tryAgain) << c.address;
}

}  // namespace
}  // namespace porthole::testing
