// The service cannot be reached: which failures show the offline page and with which reason, the
// tries of the service (after growing delays, when the network returns, when the page asks) and
// the address tried, through the shell over the recording backend.
#include <gtest/gtest.h>

#include <chrono>

#include "bridge_harness.h"
#include "core/app/service_recovery.h"
#include "core/webview2/web_error_status.h"
#include "navigation_printing.h"

namespace porthole::testing {
namespace {

using std::chrono::milliseconds;

constexpr const char* kService = "https://jogar.meludora.com.br/";
constexpr const char* kNoConnectionPage = "porthole://localhost/offline.html?reason=no-connection";
constexpr const char* kNotAnsweringPage = "porthole://localhost/offline.html?reason=not-answering";
constexpr const char* kNotSecurePage = "porthole://localhost/offline.html?reason=not-secure";

class Recovery : public ::testing::Test {
protected:
    void SetUp() override { h.start(); }

    WebViewEventSink& engine() { return h.backend.webviewSink("main"); }
    const std::vector<std::string>& navigations() { return h.backend.webview("main").navigations; }
    ServiceRecovery::Status status() { return h.shell->recovery().status("main").value(); }

    void fail(NavigationFailure failure, const std::string& url = kService) {
        engine().navigationFailed("main", url, failure);
        engine().pageLoad("main", url, true);
        h.backend.drain();
    }
    // The engine loaded what it was told to last, and the server answered.
    void answer(const std::string& url = kService) {
        engine().pageLoad("main", url, false);
        engine().pageLoad("main", url, true);
        h.backend.drain();
    }

    BridgeHarness h;
};

TEST(RecoveryDecision, WhichFailuresShowTheOfflinePageAndWithWhichReason) {
    const struct {
        NavigationFailure failure;
        const char* page;  // nullptr: the engine's outcome stands
    } cases[] = {
        {NavigationFailure::HostNotFound, kNoConnectionPage},
        {NavigationFailure::NetworkDown, kNoConnectionPage},
        {NavigationFailure::ConnectionRefused, kNotAnsweringPage},
        {NavigationFailure::ConnectionLost, kNotAnsweringPage},
        {NavigationFailure::TimedOut, kNotAnsweringPage},
        {NavigationFailure::BadResponse, kNotAnsweringPage},
        {NavigationFailure::Certificate, kNotSecurePage},
        {NavigationFailure::Cancelled, nullptr},
        {NavigationFailure::Other, nullptr},
    };
    for (const auto& c : cases) {
        BridgeHarness h;
        h.start();
        const bool shown = h.backend.webviewSink("main").navigationFailed("main", kService, c.failure);
        EXPECT_EQ(shown, c.page != nullptr) << navigationFailureName(c.failure);
        h.backend.drain();
        const auto& navigations = h.backend.webview("main").navigations;
        if (c.page) {
            EXPECT_EQ(navigations, std::vector<std::string>{c.page}) << navigationFailureName(c.failure);
            EXPECT_EQ(h.backend.pendingDelays(), std::vector<milliseconds>{milliseconds(5000)});
        } else {
            EXPECT_TRUE(navigations.empty()) << navigationFailureName(c.failure);
            EXPECT_TRUE(h.backend.pendingDelays().empty()) << navigationFailureName(c.failure);
        }
    }
}

TEST(RecoveryDecision, OnlyAnAbortedNavigationMayBeADownload) {
    const NavigationFailure all[] = {
        NavigationFailure::HostNotFound, NavigationFailure::NetworkDown, NavigationFailure::ConnectionRefused,
        NavigationFailure::ConnectionLost, NavigationFailure::Aborted, NavigationFailure::TimedOut,
        NavigationFailure::BadResponse, NavigationFailure::Certificate, NavigationFailure::Cancelled,
        NavigationFailure::Other,
    };
    for (NavigationFailure failure : all)
        EXPECT_EQ(mayBeDownload(failure), failure == NavigationFailure::Aborted) << navigationFailureName(failure);
    // Without a download it is the service not answering, as before.
    EXPECT_EQ(offlineReasonFor(NavigationFailure::Aborted), OfflineReason::NotAnswering);
}

TEST(RecoveryDecision, TheDelayGrowsFromFiveSecondsToAMinute) {
    const struct {
        int failures;
        long long milliseconds;
    } cases[] = {{1, 5000}, {2, 10000}, {3, 20000}, {4, 40000}, {5, 60000}, {6, 60000}, {40, 60000}, {1000, 60000}};
    for (const auto& c : cases) EXPECT_EQ(retryDelay(c.failures).count(), c.milliseconds) << c.failures;
}

TEST(RecoveryDecision, RetryRequestsInBothLocalForms) {
    const struct {
        const char* address;
        bool retry;
    } cases[] = {
        {"porthole://localhost/retry-service", true},
        {"porthole://localhost/retry-service?to=https://elsewhere.example/", true},
        {"http://porthole.localhost/retry-service", true},
        {"https://porthole.localhost/retry-service#x", true},
        {"porthole://localhost/offline.html?reason=no-connection", false},
        {"porthole://localhost/retry-service/more", false},
        {"porthole://elsewhere/retry-service", false},
        {"http://porthole.example.com/retry-service", false},
        {"https://jogar.meludora.com.br/retry-service", false},
        {"ipc://localhost/retry-service", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isRetryRequest(c.address), c.retry) << c.address;
}

TEST(RecoveryDecision, EngineErrorStatusesReadAsFailures) {
    // COREWEBVIEW2_WEB_ERROR_STATUS values, by number.
    const struct {
        int status;
        NavigationFailure failure;
    } cases[] = {
        {0, NavigationFailure::Other},              {1, NavigationFailure::Certificate},
        {2, NavigationFailure::Certificate},        {3, NavigationFailure::Certificate},
        {4, NavigationFailure::Certificate},        {5, NavigationFailure::Certificate},
        {6, NavigationFailure::ConnectionRefused},  {7, NavigationFailure::TimedOut},
        {8, NavigationFailure::BadResponse},        {9, NavigationFailure::Aborted},
        {10, NavigationFailure::ConnectionLost},    {11, NavigationFailure::NetworkDown},
        {12, NavigationFailure::ConnectionRefused}, {13, NavigationFailure::HostNotFound},
        {14, NavigationFailure::Cancelled},         {15, NavigationFailure::BadResponse},
        {16, NavigationFailure::Other},             {17, NavigationFailure::Other},
        {18, NavigationFailure::Other},             {19, NavigationFailure::Other},
        {-1, NavigationFailure::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(navigationFailureName(webview2::navigationFailureOf(c.status)), navigationFailureName(c.failure))
            << c.status;
}

TEST_F(Recovery, TriesTheServiceAfterGrowingDelaysUntilItAnswers) {
    fail(NavigationFailure::ConnectionRefused);
    EXPECT_EQ(navigations(), std::vector<std::string>{kNotAnsweringPage});

    h.backend.advance(milliseconds(4999));
    EXPECT_EQ(navigations().size(), 1u) << "tried before the delay";
    h.backend.advance(milliseconds(1));
    EXPECT_EQ(navigations().back(), kService);
    EXPECT_TRUE(status().trying);

    fail(NavigationFailure::ConnectionRefused);
    EXPECT_EQ(navigations().back(), kNotAnsweringPage);
    h.backend.advance(milliseconds(9999));
    EXPECT_EQ(navigations().back(), kNotAnsweringPage);
    h.backend.advance(milliseconds(1));
    EXPECT_EQ(navigations().back(), kService);

    answer();
    EXPECT_FALSE(status().offline);
    EXPECT_EQ(status().failures, 0);
    const std::size_t settled = navigations().size();
    h.backend.advance(milliseconds(10 * 60 * 1000));
    EXPECT_EQ(navigations().size(), settled) << "tried again after the service answered";
}

TEST_F(Recovery, AnHttpErrorAnswerEndsTheOfflineState) {
    fail(NavigationFailure::TimedOut);
    h.backend.advance(milliseconds(5000));
    ASSERT_EQ(navigations().back(), kService);
    // A 503 is a page of the server's: the engine shows it and reports no failure.
    answer();
    EXPECT_FALSE(status().offline);
    EXPECT_EQ(navigations().back(), kService);
}

TEST_F(Recovery, TheAddressTriedIsAlwaysTheConfiguredOne) {
    // A failure of another page, and requests for another try that name another address.
    fail(NavigationFailure::HostNotFound, "https://elsewhere.example/phish?next=https://evil.example/");
    EXPECT_EQ(navigations(), std::vector<std::string>{kNoConnectionPage});
    EXPECT_EQ(engine().navigationStarting("main", {"porthole://localhost/retry-service?url=https://evil.example/"}),
              NavigationDecision::Cancel);
    h.backend.drain();
    EXPECT_EQ(engine().navigationStarting("main", {"http://porthole.localhost/retry-service#https://evil.example/"}),
              NavigationDecision::Cancel);
    h.backend.drain();
    h.backend.advance(milliseconds(120000));
    for (const auto& address : navigations())
        EXPECT_TRUE(address == kService || address == kNoConnectionPage) << address;
    EXPECT_NE(std::find(navigations().begin(), navigations().end(), kService), navigations().end());
}

TEST_F(Recovery, ThePageAsksForATryAtOnce) {
    fail(NavigationFailure::Certificate);
    EXPECT_EQ(navigations(), std::vector<std::string>{kNotSecurePage});
    EXPECT_EQ(engine().navigationStarting("main", {"porthole://localhost/retry-service"}), NavigationDecision::Cancel);
    h.backend.drain();
    EXPECT_EQ(navigations().back(), kService);
    // The try replaced the waiting one: nothing more before the try's own guard delay.
    h.backend.advance(milliseconds(9999));
    EXPECT_EQ(navigations().size(), 2u);
}

TEST_F(Recovery, TheRetryAddressOutsideTheOfflineStateLoadsTheService) {
    // An offline page reached again through the history.
    EXPECT_EQ(engine().navigationStarting("main", {"porthole://localhost/retry-service"}), NavigationDecision::Cancel);
    h.backend.drain();
    EXPECT_EQ(navigations(), std::vector<std::string>{kService});
    EXPECT_FALSE(status().offline);
}

TEST_F(Recovery, OtherNavigationsAreLeftAlone) {
    for (const char* address : {"porthole://localhost/offline.html?reason=not-secure", "https://jogar.meludora.com.br/x",
                                "https://elsewhere.example/retry-service", "http://porthole.localhost/index.html"})
        EXPECT_EQ(engine().navigationStarting("main", {address}), NavigationDecision::Allow) << address;
    h.backend.drain();
    EXPECT_TRUE(navigations().empty());
}

TEST_F(Recovery, FailuresOfLocalPagesAndOtherSchemesShowNothing) {
    for (const char* address : {"porthole://localhost/offline.html?reason=no-connection",
                                "http://porthole.localhost/offline.html?reason=no-connection", "file:///tmp/x.html",
                                "data:text/html,x", "about:blank", ""}) {
        fail(NavigationFailure::ConnectionRefused, address);
        EXPECT_TRUE(navigations().empty()) << address;
    }
    EXPECT_TRUE(h.backend.pendingDelays().empty());
    EXPECT_FALSE(status().offline);
}

TEST_F(Recovery, TheNetworkComingBackTriesAtOnceAndStartsTheDelaysOver) {
    ASSERT_NE(h.backend.networkSink(), nullptr) << "the shell did not watch the network";
    // Three failed tries: the next one would wait 20 s.
    fail(NavigationFailure::NetworkDown);
    h.backend.advance(milliseconds(5000));
    fail(NavigationFailure::NetworkDown);
    h.backend.advance(milliseconds(10000));
    fail(NavigationFailure::NetworkDown);
    EXPECT_EQ(status().failures, 3);
    const std::size_t before = navigations().size();

    h.backend.networkSink()->networkAvailable();
    h.backend.drain();
    ASSERT_EQ(navigations().size(), before + 1);
    EXPECT_EQ(navigations().back(), kService);
    // Said again while the try is under way: no second try.
    h.backend.networkSink()->networkAvailable();
    h.backend.drain();
    EXPECT_EQ(navigations().size(), before + 1);

    fail(NavigationFailure::HostNotFound);
    EXPECT_EQ(navigations().back(), kNoConnectionPage);
    EXPECT_EQ(status().failures, 1);
    h.backend.advance(milliseconds(4999));
    EXPECT_EQ(navigations().back(), kNoConnectionPage);
    h.backend.advance(milliseconds(1));
    EXPECT_EQ(navigations().back(), kService);
}

TEST_F(Recovery, TheNetworkComingBackWhileOnlineDoesNothing) {
    h.backend.networkSink()->networkAvailable();
    h.backend.drain();
    EXPECT_TRUE(navigations().empty());
}

TEST_F(Recovery, ATryStoppedWithoutAReportIsFollowedByTheNext) {
    fail(NavigationFailure::ConnectionLost);
    h.backend.advance(milliseconds(5000));
    ASSERT_EQ(navigations().back(), kService);
    // The engine stopped that try (a cancellation shows nothing and is not counted).
    EXPECT_FALSE(engine().navigationFailed("main", kService, NavigationFailure::Cancelled));
    engine().pageLoad("main", kService, true);
    h.backend.drain();
    EXPECT_EQ(navigations().back(), kService);
    EXPECT_TRUE(status().offline) << "a stopped try was taken for the service answering";
    const std::size_t before = navigations().size();
    h.backend.advance(milliseconds(10000));
    ASSERT_EQ(navigations().size(), before + 1);
    EXPECT_EQ(navigations().back(), kService);
}

TEST_F(Recovery, ATryReplacedByTheNextEndsTheOfflineStateWhenTheNextAnswers) {
    fail(NavigationFailure::HostNotFound);
    h.backend.advance(milliseconds(5000));
    // The engine drops the running try for a newer navigation of the same address.
    engine().navigationFailed("main", kService, NavigationFailure::Cancelled);
    answer();
    EXPECT_FALSE(status().offline);
    const std::size_t settled = navigations().size();
    h.backend.advance(milliseconds(120000));
    EXPECT_EQ(navigations().size(), settled) << "the service's page was loaded again";
}

TEST_F(Recovery, AnErrorPageStartingBeforeTheFailureIsNoAnswer) {
    // The other engine starts its own error page's document, then reports the failure.
    fail(NavigationFailure::TimedOut);
    h.backend.advance(milliseconds(5000));
    engine().pageLoad("main", kService, false);
    engine().navigationFailed("main", kService, NavigationFailure::TimedOut);
    engine().pageLoad("main", kService, true);
    h.backend.drain();
    EXPECT_TRUE(status().offline);
    EXPECT_EQ(status().failures, 2);
    EXPECT_EQ(navigations().back(), kNotAnsweringPage);
    h.backend.advance(milliseconds(10000));
    EXPECT_EQ(navigations().back(), kService);
}

TEST_F(Recovery, TheCancelledRetryAddressIsNotTheTryFailing) {
    fail(NavigationFailure::ConnectionRefused);
    EXPECT_EQ(engine().navigationStarting("main", {"http://porthole.localhost/retry-service"}),
              NavigationDecision::Cancel);
    // The engine reports the refused navigation as cancelled, on the local address.
    engine().navigationFailed("main", "http://porthole.localhost/retry-service", NavigationFailure::Cancelled);
    engine().pageLoad("main", "http://porthole.localhost/offline.html?reason=not-answering", true);
    h.backend.drain();
    EXPECT_EQ(navigations().back(), kService);
    answer();
    EXPECT_FALSE(status().offline);
}

TEST_F(Recovery, TheOfflinePageLoadingIsNotTakenForTheServiceAnswering) {
    fail(NavigationFailure::HostNotFound);
    h.backend.networkSink()->networkAvailable();
    h.backend.drain();
    ASSERT_TRUE(status().trying);
    engine().pageLoad("main", kNoConnectionPage, true);
    engine().pageLoad("main", "http://porthole.localhost/offline.html?reason=no-connection", true);
    EXPECT_TRUE(status().offline);
    EXPECT_TRUE(status().trying);
}

TEST_F(Recovery, NothingIsTriedOnceTheWindowIsGone) {
    fail(NavigationFailure::HostNotFound);
    h.backend.windowSink("main").windowCloseRequested("main");
    ASSERT_FALSE(h.backend.hasWebView("main"));
    h.backend.advance(milliseconds(120000));
    for (const auto& call : h.backend.calls()) EXPECT_NE(call, std::string("navigate main -> ") + kService);
}

// The engine on Windows ends a navigation it turned into a download as aborted, then reports the
// download: the page shown stays, whatever address the download had.
TEST_F(Recovery, ANavigationThatBecameADownloadLeavesThePageAlone) {
    const struct {
        const char* navigation;
        const char* download;
    } cases[] = {
        {"https://jogar.meludora.com.br/comprovante.pdf", "https://jogar.meludora.com.br/comprovante.pdf"},
        {"https://arquivos.example/bilhete.zip#inicio", "https://arquivos.example/bilhete.zip"},
        {"HTTPS://Arquivos.Example:443/a%20b.zip", "https://arquivos.example/a%20b.zip"},
        {kService, kService},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(engine().navigationFailed("main", c.navigation, NavigationFailure::Aborted)) << c.navigation;
        engine().pageLoad("main", c.navigation, true);
        h.backend.drain();
        h.backend.advance(milliseconds(100));
        engine().downloadStarting("main", c.download);
        h.backend.advance(milliseconds(120000));
        EXPECT_TRUE(navigations().empty()) << c.navigation;
        EXPECT_FALSE(status().offline) << c.navigation;
        EXPECT_EQ(status().failures, 0) << c.navigation;
    }
}

TEST_F(Recovery, AnAbortedNavigationWithoutItsDownloadShowsTheOfflinePageAfterTheWait) {
    engine().navigationFailed("main", kService, NavigationFailure::Aborted);
    engine().pageLoad("main", kService, true);
    h.backend.drain();
    // A download of another address says nothing about this navigation.
    engine().downloadStarting("main", "https://jogar.meludora.com.br/outro.pdf");
    h.backend.advance(kDownloadReportWait - milliseconds(1));
    EXPECT_TRUE(navigations().empty());
    EXPECT_FALSE(status().offline);
    h.backend.advance(milliseconds(1));
    EXPECT_EQ(navigations(), std::vector<std::string>{kNotAnsweringPage});
    EXPECT_TRUE(status().offline);
    EXPECT_EQ(status().failures, 1);
    h.backend.advance(milliseconds(5000));
    EXPECT_EQ(navigations().back(), kService);
}

TEST_F(Recovery, ATryAbortedWhileItWaitsIsNotTakenForTheServiceAnswering) {
    fail(NavigationFailure::HostNotFound);
    h.backend.advance(milliseconds(5000));
    ASSERT_TRUE(status().trying);
    fail(NavigationFailure::Aborted);
    EXPECT_TRUE(status().offline) << "the end of an aborted try was taken for the service answering";
    h.backend.advance(kDownloadReportWait);
    EXPECT_EQ(navigations().back(), kNotAnsweringPage);
    EXPECT_EQ(status().failures, 2);
}

TEST_F(Recovery, AFailureWaitingForADownloadGoesWithItsWindow) {
    engine().navigationFailed("main", kService, NavigationFailure::Aborted);
    h.backend.windowSink("main").windowCloseRequested("main");
    ASSERT_FALSE(h.backend.hasWebView("main"));
    h.backend.advance(milliseconds(120000));
    for (const auto& call : h.backend.calls()) EXPECT_EQ(call.rfind("navigate main", 0), std::string::npos) << call;
}

TEST(RecoveryWithoutNetworkSignal, StillTriesAfterTheDelay) {
    BridgeHarness h;
    h.backend.setNetworkSignal(false);
    h.start();
    EXPECT_EQ(h.backend.networkSink(), nullptr);
    h.backend.webviewSink("main").navigationFailed("main", kService, NavigationFailure::HostNotFound);
    h.backend.drain();
    h.backend.advance(milliseconds(5000));
    EXPECT_EQ(h.backend.webview("main").navigations,
              (std::vector<std::string>{kNoConnectionPage, kService}));
}

TEST(RecoveryWatch, AWebViewStartingOnALocalPageIsNotWatched) {
    RecordingBackend backend;
    ServiceRecovery recovery(backend);
    recovery.watch("local", url::parse("porthole://localhost/").value());
    recovery.watch("remote", url::parse("http://127.0.0.1:8080/").value());
    EXPECT_FALSE(recovery.status("local"));
    ASSERT_TRUE(recovery.status("remote"));
    EXPECT_FALSE(recovery.navigationFailed("local", "http://127.0.0.1:8080/", NavigationFailure::HostNotFound));
    backend.drain();
    EXPECT_TRUE(backend.calls().empty());
    EXPECT_FALSE(recovery.navigationStarting("local", "porthole://localhost/retry-service"));
    backend.drain();
    EXPECT_TRUE(backend.calls().empty());
}

}  // namespace
}  // namespace porthole::testing
