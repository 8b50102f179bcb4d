// The post-message text parser, and the bridge's whole post-message path behind it.
//
// The input is "<source address>\n<posted text>" (without a newline: the whole input is the text and
// the source is the local page).
//
// Invariants:
// - A text that parses holds every member the parser promised: `cmd` as posted, both callback ids,
//   the invoke key, and a source that is a valid URL. One that fails carries a message.
// - Through the bridge, a text that does not parse produces exactly one console.error script whose
//   argument is a JSON string; a parsed call with the right key produces exactly one answer script,
//   to the callback or the error id it named; one with a wrong key produces nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.h"
#include "core/bridge/post_message.h"
#include "core/names.h"
#include "shell_fixture.h"

namespace {

using namespace porthole;

// The scripts the shell evaluated in the web view, after those it evaluated while starting.
std::size_t scriptsBefore = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string source = std::string(names::kLocalScheme) + "://localhost/index.html";
    if (auto newline = input.find('\n'); newline != std::string_view::npos) {
        source = std::string(input.substr(0, newline));
        input.remove_prefix(newline + 1);
    }
    const std::string text(input);

    auto parsed = bridge::parsePostMessage(text, source);
    if (parsed) {
        auto message = nlohmann::json::parse(text);  // it parsed once, so it parses again
        FUZZ_CHECK(message.is_object(), "accepted a text that is not an object: " + text);
        FUZZ_CHECK(message.contains("cmd") && message["cmd"] == parsed->command, "command: " + text);
        FUZZ_CHECK(message["callback"] == parsed->callback && message["error"] == parsed->error, "ids: " + text);
        FUZZ_CHECK(message[std::string(names::kInvokeKeyMember)] == parsed->invokeKey, "key: " + text);
        FUZZ_CHECK(url::parse(parsed->pageUrl.href()).ok(), "source: " + source);
    } else {
        FUZZ_CHECK(!parsed.message().empty(), "a refusal without a message: " + text);
    }

    fuzz::FreshShell fresh;
    fresh.run([&] {
        scriptsBefore = fresh.backend.webview("main").evaluatedScripts.size();
        fresh.backend.webviewSink("main").messageReceived("main", source, text);
    });

    const auto& scripts = fresh.backend.webview("main").evaluatedScripts;
    const std::size_t added = scripts.size() - scriptsBefore;
    if (!parsed) {
        FUZZ_CHECK(added == 1, std::to_string(added) + " scripts for an unparsable text: " + text);
        const std::string& script = scripts.back();
        const std::string prefix = "console.error(";
        FUZZ_CHECK(script.starts_with(prefix) && script.ends_with(")"), "not a console.error: " + script);
        auto argument = nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1),
                                              nullptr, false);
        // The message quotes the text, which need not be UTF-8; the page gets it made valid.
        FUZZ_CHECK(argument.is_string() && argument.get<std::string>() == url::toUtf8Lossy(parsed.message()),
                   "console.error argument: " + script);
        return 0;
    }
    if (parsed->invokeKey != fuzz::kInvokeKey) {
        FUZZ_CHECK(added == 0, "a call with a wrong invoke key was answered: " + text);
        return 0;
    }
    FUZZ_CHECK(added >= 1, "a call got no answer: " + text);
    const std::string callback = "(" + std::to_string(parsed->callback) + ", ";
    const std::string error = "(" + std::to_string(parsed->error) + ", ";
    bool answered = false;
    for (std::size_t i = scriptsBefore; i < scripts.size(); ++i)
        answered = answered || scripts[i].find(callback) != std::string::npos || scripts[i].find(error) != std::string::npos;
    FUZZ_CHECK(answered, "no script answers the call's ids: " + text);
    return 0;
}
