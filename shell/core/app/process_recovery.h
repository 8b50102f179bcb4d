// What the shell does when one of the engine's processes under a web view fails: the page comes
// back by itself. A page renderer that ended or stopped answering gets the page it showed loaded
// again; an engine whose main process ended gets a new web view in the same window, made as at
// start, showing that page. After kFailuresBeforeStopping failures within kFailureWindow the shell
// stops trying and shows the bundle's stopped page instead; its button asks, through the shell's
// try-again address, for the page it replaced, and the count starts over.
//
// The page shown again is always one the engine reported loading in that web view (or its start
// address); nothing of the stopped page's own address is ever used for it.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/app/backend.h"
#include "core/app/process_failure.h"
#include "core/url/url.h"

namespace porthole {

inline constexpr int kFailuresBeforeStopping = 3;
inline constexpr std::chrono::milliseconds kFailureWindow{60000};

// The stopped page's canonical local address.
std::string stoppedPageAddress();

// Whether an address the engine navigates to is the stopped page's try-again address, in the
// canonical form or (Windows) in the local scheme's http(s) pseudo-host form.
bool isTryAgainRequest(std::string_view address);

class ProcessRecovery {
public:
    enum class Action {
        None,      // nothing to do: the engine carries on by itself, or the shell has stopped trying
        Reload,    // load `address` in the web view
        Recreate,  // make the web view again, showing `address`
    };
    struct Decision {
        Action action = Action::None;
        std::string address;
    };

    explicit ProcessRecovery(Backend& backend);
    ~ProcessRecovery();
    ProcessRecovery(const ProcessRecovery&) = delete;
    ProcessRecovery& operator=(const ProcessRecovery&) = delete;

    void watch(const std::string& webviewLabel, const url::Url& startAddress);
    void forget(const std::string& webviewLabel);

    // A document of `url` starts loading in the web view.
    void loadStarted(const std::string& webviewLabel, const std::string& url);
    // What to do about a failure of one of the web view's processes.
    Decision failed(const std::string& webviewLabel, ProcessFailure failure);
    // The stopped page asked for another try: the failures are forgotten, and the answer is the
    // address to load (the page the failures interrupted); empty when the shell has not stopped.
    std::string tryAgain(const std::string& webviewLabel);

    struct Status {
        int recentFailures = 0;  // failures within the last kFailureWindow
        bool stopped = false;    // the stopped page is shown (or on its way)
        std::string shown;       // the page shown again after a failure
    };
    std::optional<Status> status(const std::string& webviewLabel) const;

private:
    struct Watched {
        Status status;
        unsigned epoch = 0;  // bumped when the failures are forgotten at once
    };

    Backend& backend_;
    std::map<std::string, Watched> watched_;
    // Tasks posted to the backend hold this and do nothing once it is gone.
    std::shared_ptr<ProcessRecovery*> self_;
};

}  // namespace porthole
