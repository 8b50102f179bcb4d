#include "config/permission_table.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "acl/permission_data.h"
#include "core/fatal.h"
#include "core/thread.h"

namespace meludora {
namespace {

namespace acl = porthole::acl;
namespace data = permission_data;
using porthole::Result;

std::vector<std::string> toStrings(data::Names names) {
    return {names.begin(), names.end()};
}

Result<std::vector<nlohmann::json>> jsonList(std::string_view text, std::string_view what) {
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_array()) {
        return porthole::fail("permission data: " + std::string(what) + " is not a JSON list");
    }
    return std::vector<nlohmann::json>(parsed.begin(), parsed.end());
}

Result<std::optional<std::vector<nlohmann::json>>> optionalJsonList(std::string_view text, std::string_view what) {
    if (text.empty()) return std::optional<std::vector<nlohmann::json>>();
    auto list = jsonList(text, what);
    if (!list) return list.error();
    return std::optional(std::move(list.value()));
}

acl::PermissionSet toSet(const data::PermissionSetRecord& record) {
    return {std::string(record.identifier), std::string(record.description), toStrings(record.permissions)};
}

// The catalogue is made only when something reads it (never a check, so never at start). Its
// scope texts are written by the generator from parsed JSON, and the catalogue tests read every
// one, so a text that does not parse is a defect of the build: reported, fatal.
std::optional<std::vector<nlohmann::json>> catalogueScope(std::string_view text, const data::PluginRecord& plugin,
                                                          const data::PermissionRecord& record) {
    auto list = optionalJsonList(text, std::string(plugin.key) + " " + std::string(record.identifier) + " scope");
    if (!list) porthole::fatal(porthole::currentThreadName(), list.message());
    return std::move(list.value());
}

acl::Catalogue buildCatalogue() {
    acl::Catalogue catalogue;
    for (const data::PluginRecord& plugin : data::kPlugins) {
        acl::PluginEntry entry;
        for (const data::PermissionRecord& record : plugin.permissions) {
            entry.permissions.emplace(
                std::string(record.identifier),
                acl::Permission{std::string(record.identifier), std::nullopt, toStrings(record.allowedCommands),
                                toStrings(record.deniedCommands), catalogueScope(record.scopeAllowJson, plugin, record),
                                catalogueScope(record.scopeDenyJson, plugin, record)});
        }
        if (plugin.defaultSet != nullptr) entry.defaultSet = toSet(*plugin.defaultSet);
        for (const data::PermissionSetRecord& record : plugin.sets) {
            entry.sets.emplace(std::string(record.identifier), toSet(record));
        }
        catalogue.emplace(std::string(plugin.key), std::move(entry));
    }
    return catalogue;
}

Result<std::vector<acl::LabelPattern>> compileLabels(data::Names patterns) {
    std::vector<acl::LabelPattern> compiled;
    compiled.reserve(patterns.size());
    for (std::string_view pattern : patterns) {
        auto label = acl::LabelPattern::compile(pattern);
        if (!label) return label.error();
        compiled.push_back(std::move(label.value()));
    }
    return compiled;
}

Result<acl::Grant> buildGrant(const data::GrantRecord& record) {
    acl::Grant grant;
    if (!record.remoteUrlPattern.empty()) {
        auto pattern = acl::UrlPattern::parse(record.remoteUrlPattern);
        if (!pattern) return pattern.error();
        grant.context = acl::ExecutionContext::remote(std::move(pattern.value()));
    }
    auto windows = compileLabels(record.windows);
    if (!windows) return windows.error();
    grant.windows = std::move(windows.value());
    auto webviews = compileLabels(record.webviews);
    if (!webviews) return webviews.error();
    grant.webviews = std::move(webviews.value());
    return grant;
}

// Made on the first call of a scoped command. Like the catalogue's, the scope texts are written by
// the generator from parsed JSON and read by the table's tests: one that does not parse is a defect
// of the build, reported and fatal.
std::vector<nlohmann::json> scopeList(std::string_view text, const std::string& what) {
    auto list = jsonList(text, what);
    if (!list) porthole::fatal(porthole::currentThreadName(), list.message());
    return std::move(list.value());
}

acl::PluginScopes::Map buildPluginScopes() {
    acl::PluginScopes::Map scopes;
    for (const data::PluginScopeRecord& record : data::kPluginScopes) {
        const std::string what = std::string(record.plugin) + " plugin scope";
        scopes.emplace(std::string(record.plugin),
                       acl::Scope{scopeList(record.allowJson, what), scopeList(record.denyJson, what)});
    }
    return scopes;
}

Result<acl::GrantList> buildGrantList(const data::CommandRecord& record) {
    std::vector<acl::Grant> grants;
    grants.reserve(record.grants.size());
    for (const data::GrantRecord& grantRecord : record.grants) {
        auto grant = buildGrant(grantRecord);
        if (!grant) return porthole::fail(std::string(record.key) + ": " + grant.message());
        grants.push_back(std::move(grant.value()));
    }
    return acl::GrantList(std::move(grants));
}

Result<acl::CommandGrants> buildCommands(std::span<const data::CommandRecord> records) {
    // The generator writes each distinct list of grants once; commands with the same list point
    // at the same rows, and share the one list built from them.
    std::map<std::pair<const data::GrantRecord*, std::size_t>, acl::GrantList> built;
    acl::CommandGrants commands;
    for (const data::CommandRecord& record : records) {
        auto [list, fresh] = built.try_emplace({record.grants.data(), record.grants.size()});
        if (fresh) {
            auto grants = buildGrantList(record);
            if (!grants) return grants.error();
            list->second = std::move(grants.value());
        }
        // The rows come in byte order, so each key belongs at the end; the hint saves the tree
        // walk, and a row out of order still lands in its place.
        commands.emplace_hint(commands.end(), std::string(record.key), list->second);
    }
    return commands;
}

}  // namespace

Result<std::unique_ptr<acl::PermissionTable>> buildPermissionTable() {
    acl::ResolvedGrants grants;
    auto allowed = buildCommands(data::kAllowedCommands);
    if (!allowed) return allowed.error();
    grants.allowed = std::move(allowed.value());
    auto denied = buildCommands(data::kDeniedCommands);
    if (!denied) return denied.error();
    grants.denied = std::move(denied.value());

    grants.pluginScopes = acl::PluginScopes(std::function<acl::PluginScopes::Map()>(buildPluginScopes));
    return std::make_unique<acl::PermissionTable>(std::function<acl::Catalogue()>(buildCatalogue), std::move(grants));
}

}  // namespace meludora
