// What the shell does when a web view that shows the service cannot reach it: it shows the
// bundle's offline page with the reason in plain words, and tries the service's configured address
// again, by itself (after a growing delay, or at once when the system says the network is back)
// and when the page asks for it. A try that gets any answer from the server ends the offline
// state: the service's page is shown as it comes.
//
// The address tried is always the one the web view was created with; nothing of a failed page's
// address or of the offline page's own address is ever used for it.
//
// The engine on Windows ends a navigation it turns into a download as aborted and only then reports
// the download, and a lost connection ends the same way. Such a failure therefore waits a moment
// for the download's report: a download of the failed address means the page simply stays.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/backend.h"
#include "core/app/navigation_failure.h"
#include "core/url/url.h"

namespace porthole {

// The plain-words reason the offline page tells.
enum class OfflineReason {
    NoConnection,  // no network, or the name of the service does not resolve
    NotAnswering,  // the service refuses, drops or does not answer the connection
    NotSecure,     // the service's certificate or TLS handshake was refused
};

// The reason a failure shows the offline page for; none for a navigation that was only stopped
// or replaced, or failed for a reason that is not about reaching the service.
std::optional<OfflineReason> offlineReasonFor(NavigationFailure failure);

// Whether a navigation that became a download may end with this failure: it then waits for the
// download's report before it counts.
bool mayBeDownload(NavigationFailure failure);

// How long such a failure waits. The engine reports the download from another process, a few
// messages after the navigation's end; a real loss of the service is shown this much later.
inline constexpr std::chrono::milliseconds kDownloadReportWait{2000};

// The word the offline page reads from its address: "no-connection", "not-answering", "not-secure".
std::string_view offlineReasonWord(OfflineReason reason);

// The wait before the next automatic try after `failures` failed tries in a row (1 or more):
// 5 s, doubling each time, never more than a minute.
std::chrono::milliseconds retryDelay(int failures);

// The offline page's canonical local address for a reason.
std::string offlinePageAddress(OfflineReason reason);

// Whether an address the engine navigates to is the local retry address, in the canonical form
// or (Windows) in the local scheme's http(s) pseudo-host form.
bool isRetryRequest(std::string_view address);

class ServiceRecovery {
public:
    explicit ServiceRecovery(Backend& backend);
    ~ServiceRecovery();
    ServiceRecovery(const ServiceRecovery&) = delete;
    ServiceRecovery& operator=(const ServiceRecovery&) = delete;

    // Looks after a web view whose start address is a remote (http or https) page; other web views
    // are left alone.
    void watch(const std::string& webviewLabel, const url::Url& serviceAddress);
    void forget(const std::string& webviewLabel);

    // Answers false for the local retry address: that navigation is replaced by a try of the
    // service's address.
    bool navigationStarting(const std::string& webviewLabel, const std::string& url);
    // True when the offline page is shown for it (false too while it waits for a download's report).
    bool navigationFailed(const std::string& webviewLabel, const std::string& url, NavigationFailure failure);
    // The engine started a download of `url` in this web view: a failure of that address waiting
    // for it is no failure.
    void downloadStarting(const std::string& webviewLabel, const std::string& url);
    // A document of `url` starts loading (the engine's error page included).
    void loadStarted(const std::string& webviewLabel, const std::string& url);
    // A load of `url` ended (successfully or not; a failure is reported before this).
    void loadFinished(const std::string& webviewLabel, const std::string& url);
    void networkAvailable();

    struct Status {
        bool offline = false;       // the offline page is shown (or on its way)
        bool trying = false;        // a try of the service is under way
        int failures = 0;           // failed tries in a row
        std::optional<OfflineReason> reason;
    };
    std::optional<Status> status(const std::string& webviewLabel) const;

private:
    // A failure waiting for the engine's report of a download.
    struct Held {
        unsigned id = 0;
        std::string url;
        NavigationFailure failure = NavigationFailure::Other;
    };

    struct Watched {
        std::string serviceAddress;
        Status status;
        unsigned generation = 0;  // bumped whenever a scheduled try becomes stale
        bool loadFailed = false;  // a failure was reported for the load under way
        std::vector<Held> held;
    };

    void showOffline(const std::string& webviewLabel, const std::string& url, NavigationFailure failure);
    void hold(const std::string& webviewLabel, const std::string& url, NavigationFailure failure);

    void tryService(const std::string& webviewLabel);
    void scheduleTry(const std::string& webviewLabel, std::chrono::milliseconds delay);
    void navigateLater(const std::string& webviewLabel, std::string address);

    Backend& backend_;
    std::map<std::string, Watched> watched_;
    unsigned nextHeld_ = 0;
    // Tasks posted to the backend hold this and do nothing once it is gone.
    std::shared_ptr<ServiceRecovery*> self_;
};

}  // namespace porthole
