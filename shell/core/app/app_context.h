// The application context: everything built once at start and read, never changed, afterwards.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app/semver.h"
#include "core/app/types.h"
#include "core/app/window_definition.h"
#include "core/assets/security_settings.h"

namespace porthole {

namespace assets {
class AssetTable;
}
namespace acl {
class PermissionTable;
}

// How pages reach the shell. Brownfield: they call it directly, with no isolation frame.
enum class Pattern { Brownfield };

// The pattern's name as the page scripts carry it.
constexpr std::string_view patternName(Pattern pattern) {
    switch (pattern) {
    case Pattern::Brownfield:
        return "brownfield";
    }
    return "";
}

struct AppSection {
    std::vector<WindowDefinition> windows;
    assets::SecuritySettings security;
    bool freezePrototype = false;
    Pattern pattern = Pattern::Brownfield;
    bool withGlobalApi = false;
};

// Carried for the build tooling. At run time the program reads only which kind frontendDist is (a
// folder makes the local scheme the application's base address); the rest it never reads.
struct BuildSection {
    // The front end is either a folder of files or an address.
    std::variant<std::string, url::Url> frontendDist;
    std::optional<url::Url> devUrl;
    std::vector<std::string> beforeBuildCommands;
    std::vector<std::string> features;
    std::vector<std::string> watchFolders;
};

// Carried for the packaging tool; the program never reads it at run time (tools/package and the
// CMake build name the icons they install themselves).
struct BundleSection {
    std::vector<std::string> icons;
    std::optional<std::string> publisher;
    std::optional<std::string> category;
    std::optional<std::string> shortDescription;
    std::optional<std::string> longDescription;
};

struct AppConfig {
    std::optional<std::string> productName;
    std::optional<std::string> version;
    std::string identifier;
    AppSection app;
    BuildSection build;
    BundleSection bundle;
    std::map<std::string, nlohmann::json> plugins;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string crateName;
};

struct AppContext {
    AppConfig config;
    PackageInfo package;
    Icon defaultWindowIcon;
    std::vector<std::string_view> globalApiScripts;  // static script texts
    const assets::AssetTable* assets = nullptr;      // static data
    std::shared_ptr<const acl::PermissionTable> permissions;
};

}  // namespace porthole
