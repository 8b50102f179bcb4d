// The page bridge as the shell sees it: the scripts every document gets, the custom schemes
// (local bundle and IPC), page messages, and events delivered to listening pages.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app/types.h"

namespace porthole {
class Shell;
}

namespace porthole::bridge {

class Bridge {
public:
    explicit Bridge(Shell& shell);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Start-up scripts of a new web view, in installation order (post-message shim first, the
    // global API scripts last).
    std::vector<StartupScript> startupScripts(const std::string& windowLabel, const std::string& webviewLabel) const;
    // The custom schemes every web view registers: the local scheme and the IPC scheme.
    std::vector<std::string> customSchemes() const;

    // A custom-scheme request. Its head is decided on first: an IPC call that would be refused or
    // dropped whatever its arguments is answered (or dropped) without its body being read. A dropped
    // call is held unanswered until its document is gone (the next document, or the web view's end),
    // and answered 400 then, when no page can read the answer.
    void schemeRequest(const std::string& webviewLabel, const std::string& scheme, HttpRequest head,
                       const BodySource& body, Responder respond);
    void messageReceived(const std::string& webviewLabel, const std::string& sourceUrl, const std::string& text);

    // Built-in events. `name` is the part after the event prefix ("resize", "close-requested"...).
    // Window events reach the listeners that target the window; drag events those of the web view.
    void emitWindowEvent(const std::string& windowLabel, std::string_view name, const nlohmann::json& payload);
    void emitWebviewEvent(const std::string& webviewLabel, std::string_view name, const nlohmann::json& payload);
    // Whether some page listens for this built-in event on the window (the close-request veto).
    bool windowHasListener(const std::string& windowLabel, std::string_view name) const;

    // The web view is gone: answer its held requests, forget its listeners, channels and queued data.
    void webviewDestroyed(const std::string& webviewLabel);
    // The web view starts loading a new document: the old document's listeners and channels are
    // gone with it (the new document has fresh callback registries), and its held requests are answered.
    void documentStarted(const std::string& webviewLabel);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace porthole::bridge
