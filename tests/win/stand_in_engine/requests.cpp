// Web resource requests as the engine raises them: a request object with URI, method, headers and a
// body stream; the event arguments with their deferral; the response the shell creates. The answer is
// logged when the deferral completes (or when the handler returns without taking one). A cross-origin
// request that is not CORS-simple is preceded by its preflight (OPTIONS), whose answer must let it
// through. What the real engine would not survive, or would send on to the network, is logged as a
// "failure" line: a deferral completed without a response, completed after the web view was closed,
// or released without being completed; a preflight refused.
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "stand_in_engine/engine.h"
#include "stand_in_engine/scenario.h"

namespace stand_in {

namespace {

using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

class HeaderIterator final : public Object<ICoreWebView2HttpHeadersCollectionIterator> {
public:
    explicit HeaderIterator(Headers headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS);
        if (HRESULT result = textOut(headers_[at_].first, name); FAILED(result)) return result;
        return textOut(headers_[at_].second, value);
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
        if (!has) return E_POINTER;
        *has = at_ < headers_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
        if (!has) return E_POINTER;
        if (at_ < headers_.size()) ++at_;
        *has = at_ < headers_.size();
        return S_OK;
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2HttpHeadersCollectionIterator>(iid); }

private:
    Headers headers_;
    size_t at_ = 0;
};

class RequestHeaders final : public Object<ICoreWebView2HttpRequestHeaders> {
public:
    explicit RequestHeaders(Headers headers) : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
        for (const auto& [n, v] : headers_)
            if (name && lstrcmpiW(n.c_str(), name) == 0) return textOut(v, value);
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
        if (!value) return E_POINTER;
        *value = FALSE;
        for (const auto& entry : headers_)
            if (name && lstrcmpiW(entry.first.c_str(), name) == 0) *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
        if (!iterator) return E_POINTER;
        *iterator = new HeaderIterator(headers_);
        return S_OK;
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2HttpRequestHeaders>(iid); }

private:
    Headers headers_;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wunused-parameter"
// A body stream of `size` bytes made on demand, counting what was read; with `failAfter` set, reading
// fails once that many bytes were given.
class GeneratedStream final : public IStream {
public:
    GeneratedStream(ULONGLONG size, std::optional<ULONGLONG> failAfter) : size_(size), failAfter_(failAfter) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream) || IsEqualIID(iid, IID_ISequentialStream)) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG wanted, ULONG* read) override {
        if (read) *read = 0;
        if (failAfter_ && position_ >= *failAfter_) return STG_E_READFAULT;
        ULONGLONG end = failAfter_ ? std::min(size_, *failAfter_) : size_;
        ULONG count = static_cast<ULONG>(std::min<ULONGLONG>(wanted, end - position_));
        std::memset(buffer, 'a', count);
        position_ += count;
        if (read) *read = count;
        // A failing stream has more to give as far as the reader can tell, until the read fails.
        if (failAfter_) return S_OK;
        return count < wanted ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat) return E_POINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = size_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    ULONGLONG position() const { return position_; }

private:
    virtual ~GeneratedStream() = default;
    std::atomic<ULONG> references_{1};
    ULONGLONG size_;
    std::optional<ULONGLONG> failAfter_;
    ULONGLONG position_ = 0;
};
#pragma GCC diagnostic pop

class Request final : public Object<ICoreWebView2WebResourceRequest> {
public:
    Request(std::wstring uri, std::wstring method, Headers headers, ComPtr<IStream> body)
        : uri_(std::move(uri)), method_(std::move(method)), headers_(std::move(headers)), body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return textOut(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return textOut(method_, method); }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        if (!content) return E_POINTER;
        *content = body_.get();
        if (*content) (*content)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
        if (!headers) return E_POINTER;
        *headers = new RequestHeaders(headers_);
        return S_OK;
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2WebResourceRequest>(iid); }

private:
    std::wstring uri_;
    std::wstring method_;
    Headers headers_;
    ComPtr<IStream> body_;
};

class Response final : public Object<ICoreWebView2WebResourceResponse> {
public:
    Response(IStream* content, int status, std::wstring reason, std::wstring headers)
        : content_(ComPtr<IStream>::share(content)), status_(status), reason_(std::move(reason)),
          headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        if (!content) return E_POINTER;
        *content = content_.get();
        if (*content) (*content)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
        if (!status) return E_POINTER;
        *status = status_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override { return textOut(reason_, reason); }

    std::string bodyText() const {
        std::string body;
        if (!content_) return body;
        LARGE_INTEGER zero{};
        content_->Seek(zero, STREAM_SEEK_SET, nullptr);
        char buffer[4096];
        for (;;) {
            ULONG read = 0;
            HRESULT result = content_->Read(buffer, sizeof buffer, &read);
            body.append(buffer, read);
            if (FAILED(result) || read == 0) break;
        }
        return body;
    }

    nlohmann::json describe() const {
        nlohmann::json headers = nlohmann::json::array();
        const std::string text = narrow(headers_);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                size_t value = line.find_first_not_of(' ', colon + 1);
                headers.push_back({line.substr(0, colon), value == std::string::npos ? "" : line.substr(value)});
            } else if (!line.empty()) {
                headers.push_back({line, nullptr});
            }
            start = end + 2;
        }
        const std::string body = bodyText();
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : body) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return {{"status", status_}, {"reason", narrow(reason_)}, {"headers", headers}, {"body_hex", hex}};
    }

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2WebResourceResponse>(iid); }

private:
    ComPtr<IStream> content_;
    int status_;
    std::wstring reason_;
    std::wstring headers_;
};

struct Pending;
void answer(Pending& pending);

class Deferral final : public Object<ICoreWebView2Deferral> {
public:
    explicit Deferral(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}
    ~Deferral() override;
    HRESULT STDMETHODCALLTYPE Complete() override;

protected:
    bool shows(REFIID iid) const override { return oneOf<ICoreWebView2Deferral>(iid); }

private:
    std::shared_ptr<Pending> pending_;
};

class Args final : public Object<ICoreWebView2WebResourceRequestedEventArgs2> {
public:
    Args(ComPtr<ICoreWebView2WebResourceRequest> request, std::weak_ptr<Pending> pending)
        : request_(std::move(request)), pending_(std::move(pending)) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        if (scenario().fails("get_Request")) {
            record("failed get_Request");
            return kInjectedFailure;
        }
        if (!request) return E_POINTER;
        *request = request_.get();
        (*request)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
        if (!response) return E_POINTER;
        *response = response_.get();
        if (*response) (*response)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        response_ = ComPtr<ICoreWebView2WebResourceResponse>::share(response);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
        if (!context) return E_POINTER;
        *context = static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(3);  // fetch
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* kind) override {
        if (!kind) return E_POINTER;
        *kind = static_cast<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>(1);  // document
        return S_OK;
    }

    ICoreWebView2WebResourceResponse* response() const { return response_.get(); }

protected:
    bool shows(REFIID iid) const override {
        if (!scenario().extended) return oneOf<ICoreWebView2WebResourceRequestedEventArgs>(iid);
        return oneOf<ICoreWebView2WebResourceRequestedEventArgs, ICoreWebView2WebResourceRequestedEventArgs2>(iid);
    }

private:
    ComPtr<ICoreWebView2WebResourceRequest> request_;
    ComPtr<ICoreWebView2WebResourceResponse> response_;
    std::weak_ptr<Pending> pending_;
};

struct Pending {
    nlohmann::json id;
    ComPtr<Args> args;
    GeneratedStream* generated = nullptr;  // owned through the request's body
    ComPtr<IStream> body;
    bool deferred = false;
    bool answered = false;
    std::function<void(Response* response)> done;  // the response set, or null
};

// A fault the real engine would not survive or would turn into a network request: "failure <json>".
void recordFailure(const nlohmann::json& id, const std::string& what) {
    record("failure " + nlohmann::json{{"id", id}, {"failure", what}}.dump(-1, ' ', false,
                                                                         nlohmann::json::error_handler_t::replace));
}

std::vector<std::shared_ptr<Pending>>& waiting() {
    static auto* list = new std::vector<std::shared_ptr<Pending>>();
    return *list;
}

void answer(Pending& pending) {
    if (pending.answered) {
        recordResult({{"id", pending.id}, {"error", "answered twice"}});
        return;
    }
    pending.answered = true;
    nlohmann::json result{{"id", pending.id}, {"deferred", pending.deferred}};
    if (auto* response = static_cast<Response*>(pending.args->response())) {
        result.update(response->describe());
        if (pending.id.is_string()) engine().answerBodies[pending.id.get<std::string>()] = response->bodyText();
    } else {
        result["response"] = nullptr;
    }
    if (pending.generated) result["body_read"] = pending.generated->position();
    recordResult(result);
    if (!pending.args->response()) recordFailure(pending.id, "completed without a response: the request goes to the network");
    if (auto done = std::exchange(pending.done, nullptr)) done(static_cast<Response*>(pending.args->response()));
}

Deferral::~Deferral() {
    if (!pending_->answered) recordFailure(pending_->id, "deferral released without completion");
}

HRESULT Deferral::Complete() {
    // The real engine fails inside Complete once the web view is closed.
    if (engine().closed) recordFailure(pending_->id, "deferral completed after the web view was closed");
    answer(*pending_);
    return S_OK;
}

HRESULT Args::GetDeferral(ICoreWebView2Deferral** deferral) {
    if (scenario().fails("GetDeferral")) {
        record("failed GetDeferral");
        return kInjectedFailure;
    }
    if (!deferral) return E_POINTER;
    auto pending = pending_.lock();
    if (!pending) return E_UNEXPECTED;
    pending->deferred = true;
    *deferral = new Deferral(pending);
    return S_OK;
}

Headers headersOf(const nlohmann::json& event) {
    Headers headers;
    if (!event.contains("headers")) return headers;
    for (const auto& pair : event["headers"])
        headers.emplace_back(widen(withKey(pair[0].get<std::string>())), widen(withKey(pair[1].get<std::string>())));
    return headers;
}

}  // namespace

ICoreWebView2WebResourceResponse* makeResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers) {
    return new Response(content, status, reason ? reason : L"", headers ? headers : L"");
}

namespace {

void raiseOne(const nlohmann::json& event, std::function<void(Response*)> done) {
    auto pending = std::make_shared<Pending>();
    pending->id = event.value("id", nlohmann::json());
    if (event.contains("body_bytes")) {
        pending->generated = new GeneratedStream(event["body_bytes"].get<ULONGLONG>(), std::nullopt);
        pending->body = ComPtr<IStream>(pending->generated);
    } else if (event.value("body_error", false)) {
        pending->generated = new GeneratedStream(1 << 20, 16);
        pending->body = ComPtr<IStream>(pending->generated);
    } else if (event.contains("body")) {
        const std::string body = withKey(event["body"].get<std::string>());
        pending->body = ComPtr<IStream>(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                                          static_cast<UINT>(body.size())));
    }
    ComPtr<ICoreWebView2WebResourceRequest> request(
        new Request(widen(withKey(event.value("uri", ""))), widen(event.value("method", "GET")), headersOf(event),
                    pending->body));
    pending->args = ComPtr<Args>(new Args(request, pending));
    pending->done = std::move(done);
    waiting().push_back(pending);

    HRESULT result = engine().webResourceRequested->Invoke(engine().webview.get(), pending->args.get());
    if (FAILED(result)) recordResult({{"id", pending->id}, {"handler_result", static_cast<long>(result)}});
    if (!pending->deferred) answer(*pending);
}

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "scheme://host" of an absolute address.
std::string originOf(const std::string& uri) {
    auto authority = uri.find("://");
    if (authority == std::string::npos) return uri;
    return lowered(uri.substr(0, uri.find_first_of("/?#", authority + 3)));
}

// The cross-origin request's preflight as Chromium sends it, or nothing when it needs none: a
// request with an Origin other than its address's, whose method or headers are not CORS-safelisted.
// Access-Control-Request-Headers lists the other headers' names in lower case, sorted, joined by ",".
std::optional<nlohmann::json> preflightOf(const nlohmann::json& event) {
    std::string origin;
    std::vector<std::string> unsafe;
    for (const auto& pair : event.value("headers", nlohmann::json::array())) {
        const std::string name = lowered(pair[0].get<std::string>());
        const std::string value = lowered(pair[1].get<std::string>());
        if (name == "origin") {
            origin = pair[1].get<std::string>();
        } else if (name == "content-type") {
            const std::string essence = value.substr(0, value.find(';'));
            if (essence != "application/x-www-form-urlencoded" && essence != "multipart/form-data" &&
                essence != "text/plain")
                unsafe.push_back(name);
        } else if (name != "accept" && name != "accept-language" && name != "content-language") {
            unsafe.push_back(name);
        }
    }
    const std::string uri = withKey(event.value("uri", ""));
    const std::string method = event.value("method", "GET");
    if (origin.empty() || lowered(origin) == originOf(uri)) return std::nullopt;
    if (unsafe.empty() && (method == "GET" || method == "HEAD" || method == "POST")) return std::nullopt;
    std::sort(unsafe.begin(), unsafe.end());
    std::string names;
    for (const std::string& name : unsafe) names += (names.empty() ? "" : ",") + name;
    nlohmann::json headers = nlohmann::json::array({nlohmann::json::array({"Origin", origin}),
                                                    nlohmann::json::array({"Access-Control-Request-Method", method})});
    if (!names.empty()) headers.push_back(nlohmann::json::array({"Access-Control-Request-Headers", names}));
    nlohmann::json preflight{{"method", "OPTIONS"}, {"uri", event.value("uri", "")}, {"headers", headers}};
    preflight["id"] = event.value("id", nlohmann::json()).is_string()
                          ? nlohmann::json(event["id"].get<std::string>() + "#preflight")
                          : nlohmann::json("preflight");
    preflight["requested_headers"] = unsafe;
    return preflight;
}

// What a preflight answer lets through, as Chromium checks it: status 2xx, the origin (or "*")
// allowed, every requested header allowed (or "*"). Empty when it passes.
std::string preflightFault(Response* response, const nlohmann::json& preflight) {
    if (!response) return "no response";
    const nlohmann::json described = response->describe();
    const int status = described["status"].get<int>();
    if (status < 200 || status > 299) return "status " + std::to_string(status);
    std::string allowOrigin;
    std::string allowHeaders;
    for (const auto& header : described["headers"]) {
        if (!header[1].is_string()) continue;
        const std::string name = lowered(header[0].get<std::string>());
        if (name == "access-control-allow-origin") allowOrigin = header[1].get<std::string>();
        if (name == "access-control-allow-headers") allowHeaders = lowered(header[1].get<std::string>());
    }
    const std::string origin = preflight["headers"][0][1].get<std::string>();
    if (allowOrigin != "*" && allowOrigin != origin) return "origin not allowed: " + allowOrigin;
    if (allowHeaders == "*") return {};
    for (const auto& name : preflight["requested_headers"]) {
        const std::string wanted = name.get<std::string>();
        if (("," + allowHeaders + ",").find("," + wanted + ",") == std::string::npos &&
            (", " + allowHeaders + ",").find(", " + wanted + ",") == std::string::npos)
            return "header not allowed: " + wanted;
    }
    return {};
}

// Preflights that passed with a max age, by origin and address, as Chromium caches them.
std::set<std::string>& passedPreflights() {
    static auto* passed = new std::set<std::string>();
    return *passed;
}

}  // namespace

void raiseResourceRequest(const nlohmann::json& event, std::function<void()> done) {
    auto finish = [done = std::move(done)](Response*) {
        if (done) done();
    };
    auto preflight = preflightOf(event);
    const std::string cacheKey = preflight ? preflight.value()["headers"][0][1].get<std::string>() + " " +
                                                 withKey(event.value("uri", ""))
                                           : std::string();
    if (!preflight || passedPreflights().count(cacheKey)) {
        raiseOne(event, std::move(finish));
        return;
    }
    raiseOne(*preflight, [event, sent = *preflight, cacheKey, finish](Response* response) mutable {
        const std::string fault = preflightFault(response, sent);
        if (!fault.empty()) {
            // Chromium fails the fetch: the request itself is never sent.
            recordFailure(event.value("id", nlohmann::json()), "CORS preflight refused: " + fault);
            recordResult({{"id", event.value("id", nlohmann::json())}, {"preflight_refused", fault}});
            finish(nullptr);
            return;
        }
        for (const auto& header : response->describe()["headers"])
            if (lowered(header[0].get<std::string>()) == "access-control-max-age" && header[1].is_string() &&
                std::atoi(header[1].get<std::string>().c_str()) > 0)
                passedPreflights().insert(cacheKey);
        // The request follows from the message queue, as the network stack would send it.
        later(0, [event, finish]() mutable { raiseOne(event, std::move(finish)); });
    });
}

void recordUnansweredRequests() {
    for (const auto& pending : waiting())
        if (!pending->answered) recordResult({{"id", pending->id}, {"unanswered", true}});
}

}  // namespace stand_in
