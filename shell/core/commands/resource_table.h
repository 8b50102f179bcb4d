// The shell-side objects a page knows by resource id (images, menus and their items, tray icons).
// Each id belongs to the web view that received it: another web view naming it gets the same
// answer as for an id that never existed. Ids are dropped by "resources|close" and when their
// web view's document goes away.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace porthole::commands {

class Resource {
public:
    virtual ~Resource() = default;
    // "image", "menu item", "tray icon": used in error texts.
    virtual std::string_view kindName() const = 0;
    // Called when the id is dropped (closed, or its document went away).
    virtual void released() {}
};

class ResourceTable {
public:
    std::uint32_t add(const std::string& webviewLabel, std::shared_ptr<Resource> resource);
    // The id this web view already holds for the object, or a new one.
    std::uint32_t idFor(const std::string& webviewLabel, const std::shared_ptr<Resource>& resource);

    Result<std::shared_ptr<Resource>> get(const std::string& webviewLabel, std::uint32_t rid) const;
    template <typename T>
    Result<std::shared_ptr<T>> getAs(const std::string& webviewLabel, std::uint32_t rid, std::string_view kind) const {
        auto found = get(webviewLabel, rid);
        if (!found) return found.error();
        auto typed = std::dynamic_pointer_cast<T>(*found);
        if (!typed) return fail("resource id " + std::to_string(rid) + " is not " + std::string(kind));
        return typed;
    }

    Result<void> close(const std::string& webviewLabel, std::uint32_t rid);
    void forgetWebview(const std::string& webviewLabel);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string webview;
        std::shared_ptr<Resource> resource;
    };
    std::map<std::uint32_t, Entry> entries_;
    std::uint32_t nextId_ = 1;
};

// "resource id <rid> not found"
std::string resourceNotFound(std::uint32_t rid);

}  // namespace porthole::commands
