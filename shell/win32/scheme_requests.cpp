#include "win32/scheme_requests.h"

#include <shlwapi.h>

#include <algorithm>

#include "core/app/request_body.h"
#include "core/bridge/responses.h"
#include "core/webview2/pseudo_host.h"
#include "win32/com_callback.h"
#include "win32/com_result.h"
#include "win32/wide_text.h"

namespace porthole::win32 {

namespace {

std::string reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "";
    }
}

// The answer to a request the shell cannot take, with the cross-origin headers of every answer.
HttpResponse badRequest() { return bridge::ipcTextResponse(400, "Bad Request"); }

// Sets `response` on the event; a response the engine cannot make is replaced by 400 "Bad Request".
// False when not even that could be set: the request must then not be released to the network.
bool putResponse(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
                 const HttpResponse& response) {
    auto make = [&](const HttpResponse& answer, ComPtr<ICoreWebView2WebResourceResponse>& made) {
        ComPtr<IStream> body(SHCreateMemStream(answer.body.empty() ? nullptr : answer.body.data(),
                                               static_cast<UINT>(answer.body.size())));
        if (!body) return E_OUTOFMEMORY;
        std::string headers;
        for (const HttpHeader& header : answer.headers) {
            if (!headers.empty()) headers += "\r\n";
            headers += header.name + ": " + header.value;
        }
        const std::wstring reason = widen(reasonPhrase(answer.status));
        const std::wstring headerText = widen(headers);
        return environment->CreateWebResourceResponse(body.get(), answer.status, reason.c_str(), headerText.c_str(),
                                                      made.put());
    };
    if (!environment) return false;
    ComPtr<ICoreWebView2WebResourceResponse> made;
    if (FAILED(make(response, made)) || !made) {
        made.reset();
        if (response.status == 400 || FAILED(make(badRequest(), made)) || !made) return false;
    }
    return SUCCEEDED(args->put_Response(made.get()));
}

// The request's head as the core takes it (its body is read only once the core admits it), or
// the status to answer at once.
struct ReadRequest {
    std::string scheme;
    HttpRequest request;
    bool refused = false;
    ComPtr<IStream> content;
};

ReadRequest refusedRequest() {
    ReadRequest read;
    read.refused = true;
    return read;
}

ReadRequest readRequest(ICoreWebView2WebResourceRequestedEventArgs* args, const WebViewLink& link) {
    ReadRequest read;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return refusedRequest();
    LPWSTR uri = nullptr;
    if (FAILED(request->get_Uri(&uri))) return refusedRequest();
    const std::string pseudoHostUrl = takeCoTaskString(uri);
    for (const std::string& candidate : link.customSchemes) {
        read.request.url = webview2::canonicalSchemeAddress(pseudoHostUrl, candidate);
        if (!read.request.url.empty()) {
            read.scheme = candidate;
            break;
        }
    }
    if (read.scheme.empty()) return refusedRequest();

    LPWSTR method = nullptr;
    if (FAILED(request->get_Method(&method))) return refusedRequest();
    read.request.method = takeCoTaskString(method);

    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (FAILED(request->get_Headers(headers.put())) || !headers || FAILED(headers->GetIterator(iterator.put())) ||
        !iterator)
        return refusedRequest();
    BOOL hasCurrent = FALSE;
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&hasCurrent)) && hasCurrent) {
        LPWSTR name = nullptr;
        LPWSTR value = nullptr;
        if (FAILED(iterator->GetCurrentHeader(&name, &value))) {
            CoTaskMemFree(name);
            CoTaskMemFree(value);
            return refusedRequest();
        }
        read.request.headers.push_back({takeCoTaskString(name), takeCoTaskString(value)});
        BOOL hasNext = FALSE;
        if (FAILED(iterator->MoveNext(&hasNext))) return refusedRequest();
        if (!hasNext) break;
    }

    if (FAILED(request->get_Content(read.content.put()))) return refusedRequest();
    return read;
}

// Sets the response and completes the deferral. Without a response the deferral is left open: a
// completed request without one would go on to the network.
bool settle(PendingSchemeRequest& pending, const HttpResponse& response) {
    if (pending.completed) return true;
    if (!putResponse(pending.environment.get(), pending.args.get(), response)) return false;
    pending.completed = true;
    pending.deferral->Complete();  // a failure leaves nothing the shell could still do
    return true;
}

void answerPending(WebViewLink& link, const std::shared_ptr<PendingSchemeRequest>& pending,
                   const HttpResponse& response) {
    if (!link.alive || pending->completed) return;  // the web view was closed: its requests are done
    if (!settle(*pending, response)) return;
    auto& list = link.pendingRequests;
    list.erase(std::remove(list.begin(), list.end(), pending), list.end());
}

void answerSchemeRequest(ICoreWebView2WebResourceRequestedEventArgs* args, const std::shared_ptr<WebViewLink>& link) {
    ReadRequest read = readRequest(args, *link);
    if (read.refused) {
        putResponse(link->environment.get(), args, badRequest());
        return;
    }
    auto pending = std::make_shared<PendingSchemeRequest>();
    pending->environment = link->environment;
    pending->args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::share(args);
    if (FAILED(args->GetDeferral(pending->deferral.put())) || !pending->deferral) {
        // Without a deferral the answer must be set before returning, and the core may answer later.
        putResponse(link->environment.get(), args, badRequest());
        return;
    }
    // Held until answered or until the web view closes, whether the core answers, answers late or
    // never: the engine must not find a deferral released without its completion.
    link->pendingRequests.push_back(pending);
    const DWORD mainThread = GetCurrentThreadId();
    Responder respond = [pending, link, mainThread](HttpResponse response) {
        if (GetCurrentThreadId() == mainThread) {
            answerPending(*link, pending, response);
            return;
        }
        link->post([pending, link, response = std::move(response)] { answerPending(*link, pending, response); });
    };
    // A call the core refuses whatever its body (no permission, unknown command, wrong key) is
    // decided before a byte of the body is read.
    ComPtr<IStream> content = std::move(read.content);
    const bool declared = declaresBody(read.request);
    BodySource body = [&content, declared](const Responder& answer) {
        if (!content) return takeRequestBody({}, declared, answer);
        return takeRequestBody(
            [&content](std::uint8_t* buffer, std::size_t capacity) -> Result<std::size_t> {
                const ULONG wanted = static_cast<ULONG>(std::min<std::size_t>(capacity, 1u << 30));
                ULONG got = 0;
                const HRESULT result = content->Read(buffer, wanted, &got);
                if (FAILED(result)) return fail("the engine's body stream failed: " + hresultText(result));
                return static_cast<std::size_t>(got);
            },
            declared, answer);
    };
    link->sink->schemeRequest(link->label, read.scheme, std::move(read.request), body, std::move(respond));
}

}  // namespace

Result<void> addCustomSchemes(ICoreWebView2* webview, const std::shared_ptr<WebViewLink>& link) {
    if (link->customSchemes.empty()) return {};
    ComPtr<ICoreWebView2_22> webview22;
    queryInterface(webview, webview22.put());
    for (const std::string& scheme : link->customSchemes) {
        const std::wstring filter = widen(webview2::pseudoHostFilter(scheme, link->httpsLocalAddresses));
        HRESULT result = webview22 ? webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                                         filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                                         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                                   : webview->AddWebResourceRequestedFilter(filter.c_str(),
                                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        if (auto r = checked(result, "AddWebResourceRequestedFilter"); !r) return r;
    }
    EventRegistrationToken token{};
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> handler(
        makeCallback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                     ICoreWebView2WebResourceRequestedEventArgs*>(
            [link](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                if (!args) return E_POINTER;
                if (!link->alive) {
                    putResponse(link->environment.get(), args, badRequest());
                    return S_OK;
                }
                answerSchemeRequest(args, link);
                return S_OK;
            }));
    return checked(webview->add_WebResourceRequested(handler.get(), &token), "add_WebResourceRequested");
}

void answerPendingRequests(WebViewLink& link) {
    std::vector<std::shared_ptr<PendingSchemeRequest>> pending = std::move(link.pendingRequests);
    link.pendingRequests.clear();
    for (const auto& request : pending) settle(*request, badRequest());
}

}  // namespace porthole::win32
