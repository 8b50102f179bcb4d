// The permission table: answers whether a page may call a plugin command.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/acl/types.h"

namespace porthole::acl {

class PermissionTable {
public:
    // The catalogue is only ever read for inspection, never by a check, so it is made by
    // `catalogue` on the first call of catalogue() rather than with the table at start.
    PermissionTable(std::function<Catalogue()> catalogue, ResolvedGrants grants);
    PermissionTable(Catalogue catalogue, ResolvedGrants grants);
    PermissionTable(const PermissionTable&) = delete;
    PermissionTable& operator=(const PermissionTable&) = delete;

    // The grants that allow `commandKey` for this window, web view and origin, as copies in
    // table order; nothing when the call is not allowed. Keys are compared byte for byte.
    std::optional<std::vector<Grant>> resolveAccess(std::string_view commandKey, std::string_view windowLabel,
                                                    std::string_view webviewLabel, const Origin& origin) const;
    // Whether resolveAccess would answer some grant, without copying any.
    bool allows(std::string_view commandKey, std::string_view windowLabel, std::string_view webviewLabel,
                const Origin& origin) const;

    std::optional<Scope> pluginScope(std::string_view pluginName) const;
    std::optional<Scope> commandScope(ScopeId id) const;
    bool coversApplicationCommands() const;

    std::vector<std::string> allowedCommandKeys() const;
    std::vector<std::string> deniedCommandKeys() const;

    // What the plugins offer. Never consulted by a check; made once, on the first call.
    const Catalogue& catalogue() const;

private:
    // The allowed grants of `commandKey` unless a denial covers the origin; called under mutex_.
    const std::vector<Grant>* candidateGrants(std::string_view commandKey, const Origin& origin) const;

    const std::function<Catalogue()> makeCatalogue_;
    mutable std::once_flag catalogueMade_;
    mutable Catalogue catalogue_;  // written once, under catalogueMade_
    mutable std::mutex mutex_;
    const ResolvedGrants grants_;  // read under mutex_
};

}  // namespace porthole::acl
