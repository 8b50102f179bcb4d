// How answers reach the page: HTTP responses on the IPC scheme, and scripts evaluated in the
// calling web view on the post-message path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/app/types.h"
#include "core/bridge/invoke.h"

namespace porthole::bridge {

// Every IPC-scheme answer: "Access-Control-Allow-Origin" "*" and "Access-Control-Expose-Headers"
// naming the response-kind header.
HttpResponse ipcPreflightResponse();                                  // OPTIONS
HttpResponse ipcTextResponse(int status, std::string_view message);   // text/plain
HttpResponse ipcResponse(const InvokeResponse& response);             // a dispatched call
// The late answer to a dropped call, given once its document is gone: 400, text/plain.
HttpResponse droppedRequestResponse();

// "window.<internals>.runCallback(<id>, <value>)". Raw bytes become an ArrayBuffer.
std::string runCallbackScript(std::uint32_t callbackId, const InvokeBody& value);
// The post-message answer: the result id for a success, the error id for a failure.
std::string postMessageAnswerScript(std::uint32_t callbackId, std::uint32_t errorId, const InvokeResponse& response);
// A post-message text that does not parse: "console.error(<message as a JSON string>)".
std::string consoleErrorScript(std::string_view message);

// "new Uint8Array([...]).buffer"
std::string arrayBufferExpression(const std::vector<std::uint8_t>& bytes);

}  // namespace porthole::bridge
