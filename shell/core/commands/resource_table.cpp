#include "core/commands/resource_table.h"

#include <vector>

namespace porthole::commands {

std::string resourceNotFound(std::uint32_t rid) { return "resource id " + std::to_string(rid) + " not found"; }

std::uint32_t ResourceTable::add(const std::string& webviewLabel, std::shared_ptr<Resource> resource) {
    std::uint32_t rid = nextId_++;
    entries_.emplace(rid, Entry{webviewLabel, std::move(resource)});
    return rid;
}

std::uint32_t ResourceTable::idFor(const std::string& webviewLabel, const std::shared_ptr<Resource>& resource) {
    for (const auto& [rid, entry] : entries_)
        if (entry.webview == webviewLabel && entry.resource == resource) return rid;
    return add(webviewLabel, resource);
}

Result<std::shared_ptr<Resource>> ResourceTable::get(const std::string& webviewLabel, std::uint32_t rid) const {
    auto it = entries_.find(rid);
    if (it == entries_.end() || it->second.webview != webviewLabel) return fail(resourceNotFound(rid));
    return it->second.resource;
}

Result<void> ResourceTable::close(const std::string& webviewLabel, std::uint32_t rid) {
    auto it = entries_.find(rid);
    if (it == entries_.end() || it->second.webview != webviewLabel) return fail(resourceNotFound(rid));
    auto resource = std::move(it->second.resource);
    entries_.erase(it);
    resource->released();
    return {};
}

void ResourceTable::forgetWebview(const std::string& webviewLabel) {
    std::vector<std::shared_ptr<Resource>> dropped;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.webview == webviewLabel) {
            dropped.push_back(std::move(it->second.resource));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // Released after the table is consistent again: a release may look the table up.
    for (auto& resource : dropped) resource->released();
}

}  // namespace porthole::commands
