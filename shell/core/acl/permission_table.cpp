#include "core/acl/permission_table.h"

#include <algorithm>
#include <utility>

namespace porthole::acl {
namespace {

bool anyMatches(const std::vector<LabelPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const LabelPattern& pattern) { return pattern.matches(label); });
}

// A grant applies to a call from its origin when the call comes from one of its web views or,
// failing that, one of its windows.
bool grantApplies(const Grant& grant, std::string_view windowLabel, std::string_view webviewLabel,
                  const Origin& origin) {
    if (!grant.context.matches(origin)) return false;
    return anyMatches(grant.webviews, webviewLabel) || anyMatches(grant.windows, windowLabel);
}

std::vector<std::string> keysOf(const CommandGrants& grants) {
    std::vector<std::string> keys;
    keys.reserve(grants.size());
    for (const auto& entry : grants) keys.push_back(entry.first);
    return keys;
}

}  // namespace

bool ExecutionContext::matches(const Origin& origin) const {
    if (isLocal() || origin.isLocal()) return isLocal() && origin.isLocal();
    return remotePattern->matches(*origin.remoteUrl);
}

PermissionTable::PermissionTable(std::function<Catalogue()> catalogue, ResolvedGrants grants)
    : makeCatalogue_(std::move(catalogue)), grants_(std::move(grants)) {}

PermissionTable::PermissionTable(Catalogue catalogue, ResolvedGrants grants)
    : PermissionTable([made = std::move(catalogue)] { return made; }, std::move(grants)) {}

const Catalogue& PermissionTable::catalogue() const {
    std::call_once(catalogueMade_, [this] { catalogue_ = makeCatalogue_(); });
    return catalogue_;
}

const std::vector<Grant>* PermissionTable::candidateGrants(std::string_view commandKey, const Origin& origin) const {
    if (const auto denied = grants_.denied.find(commandKey); denied != grants_.denied.end()) {
        const bool refused = std::any_of(denied->second.begin(), denied->second.end(),
                                         [&](const Grant& grant) { return grant.context.matches(origin); });
        if (refused) return nullptr;
    }
    const auto allowed = grants_.allowed.find(commandKey);
    return allowed == grants_.allowed.end() ? nullptr : &allowed->second.grants();
}

bool PermissionTable::allows(std::string_view commandKey, std::string_view windowLabel, std::string_view webviewLabel,
                             const Origin& origin) const {
    std::lock_guard lock(mutex_);
    const std::vector<Grant>* candidates = candidateGrants(commandKey, origin);
    return candidates && std::any_of(candidates->begin(), candidates->end(), [&](const Grant& grant) {
               return grantApplies(grant, windowLabel, webviewLabel, origin);
           });
}

std::optional<std::vector<Grant>> PermissionTable::resolveAccess(std::string_view commandKey,
                                                                 std::string_view windowLabel,
                                                                 std::string_view webviewLabel,
                                                                 const Origin& origin) const {
    std::lock_guard lock(mutex_);
    const std::vector<Grant>* candidates = candidateGrants(commandKey, origin);
    if (!candidates) return std::nullopt;

    std::vector<Grant> granted;
    for (const Grant& grant : *candidates) {
        if (grantApplies(grant, windowLabel, webviewLabel, origin)) granted.push_back(grant);
    }
    if (granted.empty()) return std::nullopt;
    return granted;
}

std::optional<Scope> PermissionTable::pluginScope(std::string_view pluginName) const {
    std::lock_guard lock(mutex_);
    const PluginScopes::Map& scopes = grants_.pluginScopes.get();
    const auto found = scopes.find(pluginName);
    if (found == scopes.end()) return std::nullopt;
    return found->second;
}

std::optional<Scope> PermissionTable::commandScope(ScopeId id) const {
    std::lock_guard lock(mutex_);
    const auto found = grants_.commandScopes.find(id);
    if (found == grants_.commandScopes.end()) return std::nullopt;
    return found->second;
}

bool PermissionTable::coversApplicationCommands() const {
    std::lock_guard lock(mutex_);
    return grants_.coversApplicationCommands;
}

std::vector<std::string> PermissionTable::allowedCommandKeys() const {
    std::lock_guard lock(mutex_);
    return keysOf(grants_.allowed);
}

std::vector<std::string> PermissionTable::deniedCommandKeys() const {
    std::lock_guard lock(mutex_);
    return keysOf(grants_.denied);
}

}  // namespace porthole::acl
