#pragma once

#include <string_view>

#include "config/application_names.h"

namespace meludora {

// Home page of the remote service (a build setting): the window's start address and the
// development address. Parsed when the context is built.
std::string_view serviceAddress();

// Test builds of a program read their service address from the environment variable named by
// kTestServiceAddressVariable (config/application_names.h), when it is set. Shipped builds never
// read it.

}  // namespace meludora
