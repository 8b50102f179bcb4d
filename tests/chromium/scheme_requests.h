// Requests on the pseudo-hosts of the custom schemes, paused by the Fetch domain: handed to the
// core in their canonical form and fulfilled with its answer. Every paused request is traced on
// standard error ("[chromium] request <id> ..." and, once fulfilled, "[chromium] answer <id> <status>"),
// so that a test can tell that each one got its answer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chromium/page_link.h"

namespace porthole::chromium {

// The Fetch patterns that pause the custom schemes' requests.
nlohmann::json schemePatterns(const std::vector<std::string>& schemes, bool https);

// The custom scheme a request address belongs to, or "".
std::string schemeOf(const PageLink& link, const std::string& url);

// Answers one paused request (Fetch.requestPaused parameters) of `session` whose address is on
// the pseudo-host of `scheme`.
void answerSchemeRequest(const std::shared_ptr<PageLink>& link, const std::string& session, const std::string& scheme,
                         const nlohmann::json& paused);

}  // namespace porthole::chromium
