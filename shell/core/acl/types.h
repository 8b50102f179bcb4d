// The permission table's values: the catalogue of what plugins offer and the grants the
// program actually gives.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/acl/label_pattern.h"
#include "core/acl/url_pattern.h"
#include "core/url/url.h"

namespace porthole::acl {

// Where a calling page comes from: the program's own content, or a remote page with its URL.
struct Origin {
    std::optional<url::Url> remoteUrl;  // empty for a local page

    static Origin local() { return Origin{}; }
    static Origin remote(url::Url url) { return Origin{std::move(url)}; }
    bool isLocal() const { return !remoteUrl.has_value(); }
};

// The origins a grant is for: local pages, or remote pages whose URL matches the pattern.
struct ExecutionContext {
    std::optional<UrlPattern> remotePattern;  // empty for local

    static ExecutionContext local() { return ExecutionContext{}; }
    static ExecutionContext remote(UrlPattern pattern) { return ExecutionContext{std::move(pattern)}; }
    bool isLocal() const { return !remotePattern.has_value(); }
    bool matches(const Origin& origin) const;

    friend bool operator==(const ExecutionContext&, const ExecutionContext&) = default;
};

using ScopeId = std::uint64_t;

struct Grant {
    ExecutionContext context;
    std::vector<LabelPattern> windows;
    std::vector<LabelPattern> webviews;
    std::optional<ScopeId> scope;

    friend bool operator==(const Grant&, const Grant&) = default;
};

struct Scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;

    friend bool operator==(const Scope&, const Scope&) = default;
};

// --- Catalogue: what each plugin offers ------------------------------------------------------

struct Permission {
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> allowedCommands;
    std::vector<std::string> deniedCommands;
    std::optional<std::vector<nlohmann::json>> scopeAllow;
    std::optional<std::vector<nlohmann::json>> scopeDeny;
};

struct PermissionSet {
    std::string identifier;
    std::string description;
    // Permission identifiers; one with a ":" names a set of another plugin ("core:app:default").
    std::vector<std::string> permissions;
};

struct PluginEntry {
    std::optional<PermissionSet> defaultSet;
    std::map<std::string, Permission> permissions;
    std::map<std::string, PermissionSet> sets;
};

// Keyed by plugin key: "core", "core:app", ..., "opener".
using Catalogue = std::map<std::string, PluginEntry>;

// --- Resolved grants: what the program allows --------------------------------------------------

// A command's grants, in table order. Most commands of a table carry the very same list, so a
// list is made once and shared by every command that has it; it never changes once made.
class GrantList {
public:
    GrantList() = default;
    GrantList(std::vector<Grant> grants)  // NOLINT(google-explicit-constructor): a list is its grants
        : grants_(std::make_shared<const std::vector<Grant>>(std::move(grants))) {}
    GrantList(std::initializer_list<Grant> grants) : GrantList(std::vector<Grant>(grants)) {}

    const std::vector<Grant>& grants() const { return grants_ ? *grants_ : empty(); }
    auto begin() const { return grants().begin(); }
    auto end() const { return grants().end(); }

private:
    static const std::vector<Grant>& empty() {
        static const std::vector<Grant> none;
        return none;
    }

    std::shared_ptr<const std::vector<Grant>> grants_;
};

// Command keys are "plugin:" + plugin name + "|" + command name.
using CommandGrants = std::map<std::string, GrantList, std::less<>>;

// The scopes of plugins, by plugin name. Only a call of a scoped command reads them, so they may
// be made on first use rather than with the table at start; once made they never change.
class PluginScopes {
public:
    using Map = std::map<std::string, Scope, std::less<>>;

    PluginScopes() : PluginScopes(Map{}) {}
    PluginScopes(Map scopes)  // NOLINT(google-explicit-constructor): scopes already made
        : PluginScopes([made = std::move(scopes)] { return made; }) {}
    explicit PluginScopes(std::function<Map()> make) : state_(std::make_shared<State>()) {
        state_->make = std::move(make);
    }

    const Map& get() const {
        std::call_once(state_->once, [this] { state_->scopes = state_->make(); });
        return state_->scopes;
    }

private:
    struct State {
        std::once_flag once;
        std::function<Map()> make;
        Map scopes;  // written once, under `once`
    };
    std::shared_ptr<State> state_;
};

struct ResolvedGrants {
    CommandGrants allowed;
    CommandGrants denied;
    std::map<ScopeId, Scope> commandScopes;
    PluginScopes pluginScopes;
    // Whether application (non-plugin) commands are subject to the table as well.
    bool coversApplicationCommands = false;
};

}  // namespace porthole::acl
