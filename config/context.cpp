#include "config/context.h"

#include "config/application_names.h"
#include "config/asset_table.h"
#include "config/default_icon.h"
#include "config/permission_table.h"
#include "config/service_address.h"
#include "core/bridge/page_scripts.h"

namespace meludora {

using namespace porthole;

namespace {

Result<url::Url> parseServiceAddress() {
    auto parsed = url::parse(serviceAddress());
    if (!parsed) return fail("invalid service address `" + std::string(serviceAddress()) + "`: " + parsed.message());
    return parsed;
}

}  // namespace

Result<AppContext> buildContext() {
    AppContext context;
    AppConfig& config = context.config;

    config.productName = std::string(kProductName);
    config.version = std::string(kVersion);
    config.identifier = std::string(kIdentifier);

    auto startAddress = parseServiceAddress();
    if (!startAddress) return startAddress.error();
    WindowDefinition main;
    main.label = "main";
    main.url.kind = StartAddress::Kind::External;
    main.url.url = *startAddress;
    main.title = std::string(kWindowTitle);
    main.width = 444.0;
    main.height = 768.0;
    main.resizable = false;
    main.maximizable = false;
    config.app.windows.push_back(std::move(main));

    config.app.freezePrototype = false;
    config.app.pattern = Pattern::Brownfield;
    config.app.withGlobalApi = true;

    config.build.devUrl = *startAddress;
    config.build.frontendDist = std::string("../dist");

    config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};

    context.assets = &assetTable();

    auto version = parseSemanticVersion(kVersion);
    if (!version) return version.error();
    context.package = PackageInfo{std::string(kProductName), *version, std::string(kAuthors),
                                  std::string(kDescription), std::string(kPackageName)};

    auto permissions = buildPermissionTable();
    if (!permissions) return permissions.error();
    context.permissions = std::move(permissions).value();

    context.defaultWindowIcon = defaultWindowIcon();
    if (config.app.withGlobalApi) context.globalApiScripts = bridge::globalApiScripts();
    return context;
}

}  // namespace meludora
