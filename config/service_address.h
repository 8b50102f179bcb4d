#pragma once

#include <string_view>

namespace meludora {

// Home page of the remote service (a build setting): the window's start address and the
// development address. Parsed when the context is built.
std::string_view serviceAddress();

// Environment variable that test builds of a program read their service address from, so a test
// can start its stand-in of the service on any free port. Shipped builds never read it.
inline constexpr std::string_view kTestServiceAddressVariable = "MELUDORA_TEST_SERVICE_URL";

}  // namespace meludora
