#include "core/app/service_recovery.h"

#include <algorithm>

#include "core/app/local_address.h"
#include "core/fatal.h"
#include "core/names.h"

namespace porthole {

namespace {

constexpr std::chrono::milliseconds kFirstRetryDelay{5000};
constexpr std::chrono::milliseconds kLongestRetryDelay{60000};

// A page of the network (http or https), not one of the bundle's.
bool isRemotePage(std::string_view address) {
    if (localSchemeAddress(address)) return false;
    auto parsed = url::parse(address);
    return parsed && (parsed->scheme == "http" || parsed->scheme == "https");
}

// The same resource: equal addresses once parsed, the fragment aside.
bool sameResource(std::string_view a, std::string_view b) {
    auto first = url::parse(a);
    auto second = url::parse(b);
    if (!first || !second) return a == b;
    first->fragment.reset();
    second->fragment.reset();
    return first->href() == second->href();
}

std::string seconds(std::chrono::milliseconds delay) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(delay).count()) + " s";
}

}  // namespace

std::string_view navigationFailureName(NavigationFailure failure) {
    switch (failure) {
    case NavigationFailure::HostNotFound: return "host not found";
    case NavigationFailure::NetworkDown: return "network down";
    case NavigationFailure::ConnectionRefused: return "connection refused";
    case NavigationFailure::ConnectionLost: return "connection lost";
    case NavigationFailure::Aborted: return "connection aborted";
    case NavigationFailure::TimedOut: return "timed out";
    case NavigationFailure::BadResponse: return "bad response";
    case NavigationFailure::Certificate: return "certificate refused";
    case NavigationFailure::Cancelled: return "cancelled";
    case NavigationFailure::Other: return "other";
    }
    return "other";
}

std::optional<OfflineReason> offlineReasonFor(NavigationFailure failure) {
    switch (failure) {
    case NavigationFailure::HostNotFound:
    case NavigationFailure::NetworkDown:
        return OfflineReason::NoConnection;
    case NavigationFailure::ConnectionRefused:
    case NavigationFailure::ConnectionLost:
    case NavigationFailure::Aborted:
    case NavigationFailure::TimedOut:
    case NavigationFailure::BadResponse:
        return OfflineReason::NotAnswering;
    case NavigationFailure::Certificate:
        return OfflineReason::NotSecure;
    case NavigationFailure::Cancelled:
    case NavigationFailure::Other:
        return std::nullopt;
    }
    return std::nullopt;
}

bool mayBeDownload(NavigationFailure failure) { return failure == NavigationFailure::Aborted; }

std::string_view offlineReasonWord(OfflineReason reason) {
    switch (reason) {
    case OfflineReason::NoConnection: return "no-connection";
    case OfflineReason::NotAnswering: return "not-answering";
    case OfflineReason::NotSecure: return "not-secure";
    }
    return "no-connection";
}

std::chrono::milliseconds retryDelay(int failures) {
    std::chrono::milliseconds delay = kFirstRetryDelay;
    for (int i = 1; i < failures && delay < kLongestRetryDelay; ++i) delay *= 2;
    return std::min(delay, kLongestRetryDelay);
}

std::string offlinePageAddress(OfflineReason reason) {
    return std::string(names::kLocalScheme) + "://localhost" + std::string(names::kOfflinePage) + "?" +
           std::string(names::kOfflineReasonParameter) + "=" + std::string(offlineReasonWord(reason));
}

bool isRetryRequest(std::string_view address) {
    auto local = localSchemeAddress(address);
    return local && local->pathname() == names::kRetryServicePath;
}

ServiceRecovery::ServiceRecovery(Backend& backend)
    : backend_(backend), self_(std::make_shared<ServiceRecovery*>(this)) {}

ServiceRecovery::~ServiceRecovery() { *self_ = nullptr; }

void ServiceRecovery::watch(const std::string& webviewLabel, const url::Url& serviceAddress) {
    if (serviceAddress.scheme != "http" && serviceAddress.scheme != "https") return;
    watched_.insert_or_assign(webviewLabel, Watched{serviceAddress.href(), {}, 0, false, {}});
}

void ServiceRecovery::forget(const std::string& webviewLabel) { watched_.erase(webviewLabel); }

std::optional<ServiceRecovery::Status> ServiceRecovery::status(const std::string& webviewLabel) const {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end()) return std::nullopt;
    return it->second.status;
}

bool ServiceRecovery::navigationStarting(const std::string& webviewLabel, const std::string& url) {
    if (!isRetryRequest(url)) return true;
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end()) return false;  // no service to try in this web view
    if (it->second.status.offline) {
        tryService(webviewLabel);
    } else {
        // An offline page reached again through the history: the service is simply loaded.
        navigateLater(webviewLabel, it->second.serviceAddress);
    }
    return false;
}

bool ServiceRecovery::navigationFailed(const std::string& webviewLabel, const std::string& url,
                                       NavigationFailure failure) {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end() || !isRemotePage(url)) return false;
    it->second.loadFailed = true;
    // A stopped or replaced load shows nothing; a try stopped that way is followed by the next one.
    if (!offlineReasonFor(failure)) return false;
    if (mayBeDownload(failure)) {
        hold(webviewLabel, url, failure);
        return false;
    }
    showOffline(webviewLabel, url, failure);
    return true;
}

void ServiceRecovery::downloadStarting(const std::string& webviewLabel, const std::string& url) {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end()) return;
    // The download's navigation never reached a page: the page shown before it stays.
    std::erase_if(it->second.held, [&](const Held& held) { return sameResource(held.url, url); });
}

void ServiceRecovery::hold(const std::string& webviewLabel, const std::string& url, NavigationFailure failure) {
    const unsigned id = ++nextHeld_;
    watched_.at(webviewLabel).held.push_back(Held{id, url, failure});
    backend_.postDelayed(kDownloadReportWait, [self = std::weak_ptr<ServiceRecovery*>(self_), webviewLabel, id] {
        auto owner = self.lock();
        if (!owner || !*owner) return;
        ServiceRecovery& recovery = **owner;
        auto found = recovery.watched_.find(webviewLabel);
        if (found == recovery.watched_.end()) return;
        auto& held = found->second.held;
        auto entry = std::find_if(held.begin(), held.end(), [id](const Held& h) { return h.id == id; });
        if (entry == held.end()) return;  // it became a download
        const Held failed = *entry;
        held.erase(entry);
        recovery.showOffline(webviewLabel, failed.url, failed.failure);
    });
}

void ServiceRecovery::showOffline(const std::string& webviewLabel, const std::string& url, NavigationFailure failure) {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end()) return;
    const auto reason = offlineReasonFor(failure);
    if (!reason) return;
    Status& status = it->second.status;
    ++status.failures;
    status.offline = true;
    status.trying = false;
    status.reason = reason;
    const auto delay = retryDelay(status.failures);
    writeErrorLine("cannot load " + url + " (" + std::string(navigationFailureName(failure)) +
                   "): showing the offline page; next try in " + seconds(delay));
    navigateLater(webviewLabel, offlinePageAddress(*reason));
    scheduleTry(webviewLabel, delay);
}

void ServiceRecovery::loadStarted(const std::string& webviewLabel, const std::string& url) {
    auto it = watched_.find(webviewLabel);
    if (it != watched_.end() && isRemotePage(url)) it->second.loadFailed = false;
}

void ServiceRecovery::loadFinished(const std::string& webviewLabel, const std::string& url) {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end() || !it->second.status.trying || it->second.loadFailed || !isRemotePage(url)) return;
    // The try was not reported as failed: the server answered, and its page is shown.
    it->second.status = Status{};
    ++it->second.generation;
}

void ServiceRecovery::networkAvailable() {
    for (auto& [label, watched] : watched_) {
        if (!watched.status.offline || watched.status.trying) continue;
        // A new network: start the delays over.
        writeErrorLine("the network is back: trying " + watched.serviceAddress + " now");
        watched.status.failures = 0;
        tryService(label);
    }
}

void ServiceRecovery::tryService(const std::string& webviewLabel) {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end()) return;
    it->second.status.trying = true;
    navigateLater(webviewLabel, it->second.serviceAddress);
    // Should the try end without any report (stopped by the engine), the next one still comes.
    scheduleTry(webviewLabel, retryDelay(std::max(it->second.status.failures, 1) + 1));
}

void ServiceRecovery::scheduleTry(const std::string& webviewLabel, std::chrono::milliseconds delay) {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end()) return;
    const unsigned generation = ++it->second.generation;
    backend_.postDelayed(delay, [self = std::weak_ptr<ServiceRecovery*>(self_), webviewLabel, generation] {
        auto owner = self.lock();
        if (!owner || !*owner) return;
        ServiceRecovery& recovery = **owner;
        auto found = recovery.watched_.find(webviewLabel);
        if (found == recovery.watched_.end() || found->second.generation != generation) return;
        if (found->second.status.offline) recovery.tryService(webviewLabel);
    });
}

void ServiceRecovery::navigateLater(const std::string& webviewLabel, std::string address) {
    // Engine events call in here from inside the engine: the navigation waits for the next turn.
    backend_.post([self = std::weak_ptr<ServiceRecovery*>(self_), webviewLabel, address = std::move(address)] {
        auto owner = self.lock();
        if (!owner || !*owner) return;
        if ((*owner)->watched_.count(webviewLabel)) (*owner)->backend_.navigate(webviewLabel, address);
    });
}

}  // namespace porthole
