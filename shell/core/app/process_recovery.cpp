#include "core/app/process_recovery.h"

#include "core/app/local_address.h"
#include "core/fatal.h"
#include "core/names.h"

namespace porthole {

std::string_view processFailureName(ProcessFailure failure) {
    switch (failure) {
    case ProcessFailure::PageExited: return "the page's process ended";
    case ProcessFailure::PageUnresponsive: return "the page's process is not responding";
    case ProcessFailure::EngineExited: return "the engine's main process ended";
    case ProcessFailure::EndedOnRequest: return "the page's process was ended on request";
    case ProcessFailure::Other: return "a helper process of the engine ended";
    }
    return "a process of the engine failed";
}

std::string stoppedPageAddress() {
    return std::string(names::kLocalScheme) + "://localhost" + std::string(names::kStoppedPage);
}

bool isTryAgainRequest(std::string_view address) {
    auto local = localSchemeAddress(address);
    return local && local->pathname() == names::kTryAgainPath;
}

namespace {

// The form Backend::navigate takes: local pages in their canonical form, others as reported.
std::string navigable(const std::string& address) {
    if (auto local = localSchemeAddress(address)) return local->href();
    return address;
}

bool isStoppedPage(const std::string& address) {
    auto local = localSchemeAddress(address);
    return local && local->pathname() == names::kStoppedPage;
}

}  // namespace

ProcessRecovery::ProcessRecovery(Backend& backend)
    : backend_(backend), self_(std::make_shared<ProcessRecovery*>(this)) {}

ProcessRecovery::~ProcessRecovery() { *self_ = nullptr; }

void ProcessRecovery::watch(const std::string& webviewLabel, const url::Url& startAddress) {
    Watched watched;
    watched.status.shown = navigable(startAddress.href());
    watched_.insert_or_assign(webviewLabel, std::move(watched));
}

void ProcessRecovery::forget(const std::string& webviewLabel) { watched_.erase(webviewLabel); }

std::optional<ProcessRecovery::Status> ProcessRecovery::status(const std::string& webviewLabel) const {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end()) return std::nullopt;
    return it->second.status;
}

void ProcessRecovery::loadStarted(const std::string& webviewLabel, const std::string& url) {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end() || url.empty() || url == "about:blank" || isStoppedPage(url)) return;
    it->second.status.shown = navigable(url);
}

ProcessRecovery::Decision ProcessRecovery::failed(const std::string& webviewLabel, ProcessFailure failure) {
    auto it = watched_.find(webviewLabel);
    if (it == watched_.end()) return {};
    Status& status = it->second.status;
    const std::string what(processFailureName(failure));
    if (failure == ProcessFailure::Other || failure == ProcessFailure::EndedOnRequest) {
        writeErrorLine(what + " under the web view `" + webviewLabel + "`: nothing to do");
        return {};
    }
    const Action action = failure == ProcessFailure::EngineExited ? Action::Recreate : Action::Reload;
    if (status.stopped) {
        // Nothing more is tried until the user asks: a page that takes the engine down every time
        // must not keep it restarting.
        writeErrorLine(what + " under the web view `" + webviewLabel + "` again: the shell has stopped trying");
        return {};
    }
    ++status.recentFailures;
    backend_.postDelayed(kFailureWindow, [self = std::weak_ptr<ProcessRecovery*>(self_), webviewLabel,
                                          epoch = it->second.epoch] {
        auto owner = self.lock();
        if (!owner || !*owner) return;
        auto found = (*owner)->watched_.find(webviewLabel);
        if (found == (*owner)->watched_.end() || found->second.epoch != epoch) return;
        if (found->second.status.recentFailures > 0) --found->second.status.recentFailures;
    });
    if (status.recentFailures >= kFailuresBeforeStopping) {
        status.stopped = true;
        writeErrorLine(what + " under the web view `" + webviewLabel + "`, " + std::to_string(status.recentFailures) +
                       " times within a minute: showing the stopped page");
        return {action, stoppedPageAddress()};
    }
    writeErrorLine(what + " under the web view `" + webviewLabel + "`: " +
                   (action == Action::Recreate ? "making the web view again with " : "loading again ") + status.shown);
    return {action, status.shown};
}

std::string ProcessRecovery::tryAgain(const std::string& webviewLabel) {
    auto it = watched_.find(webviewLabel);
    // Only the stopped page's button forgets the failures: a page that asks while the shell is
    // still trying by itself gets nothing.
    if (it == watched_.end() || !it->second.status.stopped) return {};
    it->second.status.recentFailures = 0;
    it->second.status.stopped = false;
    ++it->second.epoch;
    return it->second.status.shown;
}

}  // namespace porthole
