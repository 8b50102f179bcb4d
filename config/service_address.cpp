#include "config/service_address.h"

#ifdef MELUDORA_SERVICE_URL_FROM_ENVIRONMENT
#include <cstdlib>
#endif

namespace meludora {

std::string_view serviceAddress() {
#ifdef MELUDORA_SERVICE_URL_FROM_ENVIRONMENT
    // Test builds only: the address of a stand-in of the service started by the test.
    constexpr std::string_view variable = kTestServiceAddressVariable;
    static_assert(variable.data()[variable.size()] == '\0', "the name is passed to getenv as is");
    if (const char* address = std::getenv(variable.data()); address && *address) return address;
#endif
    return MELUDORA_SERVICE_URL;
}

}  // namespace meludora
