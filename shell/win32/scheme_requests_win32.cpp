#include "win32/scheme_requests_win32.h"

#include <shlwapi.h>

#include "core/app/request_limits.h"
#include "core/webview2/pseudo_host.h"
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

HttpResponse plainResponse(int status) {
    const std::string reason = reasonPhrase(status);
    HttpResponse response;
    response.status = status;
    response.headers.push_back({"Content-Type", "text/plain"});
    response.body.assign(reason.begin(), reason.end());
    return response;
}

// Sets `response` on the event; a response the engine cannot make is replaced by 400 "Bad Request".
void putResponse(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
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
    ComPtr<ICoreWebView2WebResourceResponse> made;
    if (FAILED(make(response, made)) || !made) {
        if (response.status == 400 || FAILED(make(plainResponse(400), made)) || !made) return;
    }
    args->put_Response(made.get());
}

enum class BodyRead { Complete, TooLarge, Failed };

// Reads the body up to the request-size limit; a longer body is not held.
BodyRead readBody(IStream* stream, std::vector<std::uint8_t>& bytes) {
    if (!stream) return BodyRead::Complete;
    std::uint8_t buffer[16384];
    for (;;) {
        ULONG read = 0;
        HRESULT result = stream->Read(buffer, sizeof buffer, &read);
        if (FAILED(result)) return BodyRead::Failed;
        if (read > sizeof buffer) return BodyRead::Failed;
        if (bytes.size() + read > kMaxRequestBodyBytes) {
            bytes.clear();
            bytes.shrink_to_fit();
            return BodyRead::TooLarge;
        }
        bytes.insert(bytes.end(), buffer, buffer + read);
        if (result == S_FALSE || read == 0) return BodyRead::Complete;
    }
}

// The request's head as the core takes it (its body is read only once the core admits it), or
// the status to answer at once.
struct ReadRequest {
    std::string scheme;
    HttpRequest request;
    int refusal = 0;
    ComPtr<IStream> content;
};

ReadRequest readRequest(ICoreWebView2WebResourceRequestedEventArgs* args, const WebViewLink& link) {
    ReadRequest read;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return {{}, {}, 400};
    LPWSTR uri = nullptr;
    if (FAILED(request->get_Uri(&uri))) return {{}, {}, 400};
    const std::string pseudoHostUrl = takeCoTaskString(uri);
    for (const std::string& candidate : link.customSchemes) {
        read.request.url = webview2::canonicalSchemeAddress(pseudoHostUrl, candidate);
        if (!read.request.url.empty()) {
            read.scheme = candidate;
            break;
        }
    }
    if (read.scheme.empty()) return {{}, {}, 400};

    LPWSTR method = nullptr;
    if (FAILED(request->get_Method(&method))) return {{}, {}, 400};
    read.request.method = takeCoTaskString(method);

    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (FAILED(request->get_Headers(headers.put())) || !headers || FAILED(headers->GetIterator(iterator.put())) ||
        !iterator)
        return {{}, {}, 400};
    BOOL hasCurrent = FALSE;
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&hasCurrent)) && hasCurrent) {
        LPWSTR name = nullptr;
        LPWSTR value = nullptr;
        if (FAILED(iterator->GetCurrentHeader(&name, &value))) {
            CoTaskMemFree(name);
            CoTaskMemFree(value);
            return {{}, {}, 400};
        }
        read.request.headers.push_back({takeCoTaskString(name), takeCoTaskString(value)});
        BOOL hasNext = FALSE;
        if (FAILED(iterator->MoveNext(&hasNext))) return {{}, {}, 400};
        if (!hasNext) break;
    }

    if (FAILED(request->get_Content(read.content.put()))) return {{}, {}, 400};
    return read;
}

// One deferred request; shared by the responder, which may run later or on another thread.
struct PendingResponse {
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
    DWORD mainThread = 0;
    bool answered = false;

    void answer(const HttpResponse& response) {
        if (answered) return;
        answered = true;
        putResponse(environment.get(), args.get(), response);
        deferral->Complete();
    }
};

void answerSchemeRequest(ICoreWebView2WebResourceRequestedEventArgs* args, const std::shared_ptr<WebViewLink>& link) {
    ReadRequest read = readRequest(args, *link);
    if (read.refusal) {
        putResponse(link->environment.get(), args, plainResponse(read.refusal));
        return;
    }
    auto pending = std::make_shared<PendingResponse>();
    pending->environment = link->environment;
    pending->args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::share(args);
    pending->mainThread = GetCurrentThreadId();
    if (FAILED(args->GetDeferral(pending->deferral.put())) || !pending->deferral) {
        // Without a deferral the answer must be set before returning, and the core may answer later.
        putResponse(link->environment.get(), args, plainResponse(400));
        return;
    }
    Responder respond = [pending, post = link->post](HttpResponse response) {
        if (GetCurrentThreadId() == pending->mainThread) {
            pending->answer(response);
            return;
        }
        post([pending, response = std::move(response)] { pending->answer(response); });
    };
    // A call the core refuses whatever its body (no permission, unknown command, wrong key) is
    // decided before a byte of the body is read.
    ComPtr<IStream> content = std::move(read.content);
    BodySource body = [&content](const Responder& answer) -> std::optional<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> bytes;
        switch (readBody(content.get(), bytes)) {
        case BodyRead::Complete: return bytes;
        case BodyRead::TooLarge: answer(plainResponse(413)); return std::nullopt;
        case BodyRead::Failed: answer(plainResponse(400)); return std::nullopt;
        }
        return std::nullopt;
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
                    putResponse(link->environment.get(), args, plainResponse(400));
                    return S_OK;
                }
                answerSchemeRequest(args, link);
                return S_OK;
            }));
    return checked(webview->add_WebResourceRequested(handler.get(), &token), "add_WebResourceRequested");
}

}  // namespace porthole::win32
