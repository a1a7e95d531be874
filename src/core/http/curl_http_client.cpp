#include "core/build_config.h"
#include "core/http_client.h"
#include "core/text.h"

#include <curl/curl.h>

#include <atomic>
#include <initializer_list>
#include <memory>

namespace core {
namespace {

// curl_global_init is not safe to race with itself or with the first easy handle.
bool curl_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

struct BodyBuffer {
    std::string bytes;
    bool over_limit = false;
};

// Stops the transfer as soon as the body passes the limit instead of reading the rest.
std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<BodyBuffer*>(user);
    std::size_t length = size * count;
    if (length > http_body_limit - body->bytes.size()) {
        body->over_limit = true;
        return CURL_WRITEFUNC_ERROR;
    }
    try {
        body->bytes.append(data, length);
    } catch (...) {
        // Nothing may be thrown through curl's C frames.
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

// libcurl calls this at least about once a second, also while it waits for the server.
int stop_when_abandoned(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abandon = static_cast<const std::atomic<bool>*>(user);
    return abandon->load() ? 1 : 0;
}

std::size_t drop_body(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

HeaderList append_headers(std::initializer_list<const char*> lines) {
    HeaderList list(nullptr, &curl_slist_free_all);
    for (const char* line : lines) {
        curl_slist* extended = curl_slist_append(list.get(), line);
        if (extended == nullptr) {
            return HeaderList(nullptr, &curl_slist_free_all);
        }
        list.release();
        list.reset(extended);
    }
    return list;
}

// Applies one option unless an earlier one was refused, so a request stops at the first refusal.
template <typename Value>
void set_option(CURL* curl, CURLcode& code, CURLoption option, Value value) {
    if (code == CURLE_OK) {
        code = curl_easy_setopt(curl, option, value);
    }
}

// Every setting that all requests share. A handle is never reused, so no connection outlives
// its request.
std::expected<EasyHandle, std::string>
new_request(const HttpSettings& settings, const std::string& url, const std::string& user_agent) {
    if (settings.abandon && settings.abandon->load()) {
        return std::unexpected("the request was abandoned");
    }
    if (!curl_ready()) {
        return std::unexpected("the HTTP client could not be initialised");
    }
    EasyHandle handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) {
        return std::unexpected("the HTTP client could not be initialised");
    }
    CURL* curl = handle.get();
    CURLcode code = CURLE_OK;
    set_option(curl, code, CURLOPT_URL, url.c_str());
    set_option(curl, code, CURLOPT_PROTOCOLS_STR, "https");
    set_option(curl, code, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set_option(curl, code, CURLOPT_FOLLOWLOCATION, 1L);
    set_option(curl, code, CURLOPT_MAXREDIRS, http_max_redirects);
    set_option(curl, code, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
    // An empty proxy and "*" for no-proxy keep the environment's proxy variables out.
    set_option(curl, code, CURLOPT_PROXY, "");
    set_option(curl, code, CURLOPT_NOPROXY, "*");
    set_option(curl, code, CURLOPT_FRESH_CONNECT, 1L);
    set_option(curl, code, CURLOPT_FORBID_REUSE, 1L);
    set_option(curl, code, CURLOPT_SSL_VERIFYPEER, 1L);
    set_option(curl, code, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.ca_file.empty()) {
        // Only the named roots count, not those of the system's certificate folder as well.
        set_option(curl, code, CURLOPT_CAINFO, settings.ca_file.c_str());
        set_option(curl, code, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set_option(curl, code, CURLOPT_USERAGENT, user_agent.c_str());
    // The time-out must not rely on signals, which would reach whichever thread they like.
    set_option(curl, code, CURLOPT_NOSIGNAL, 1L);
    if (settings.abandon) {
        set_option(curl, code, CURLOPT_XFERINFOFUNCTION, &stop_when_abandoned);
        set_option(curl, code, CURLOPT_XFERINFODATA, settings.abandon);
        set_option(curl, code, CURLOPT_NOPROGRESS, 0L);
    }
    if (code != CURLE_OK) {
        return std::unexpected(curl_easy_strerror(code));
    }
    return handle;
}

} // namespace

std::string http_user_agent() {
    return "CorvelDezuro/" + std::string(build::app_version);
}

std::expected<std::string, std::string> http_get_text(const HttpSettings& settings,
                                                      const std::string& url) {
    std::string user_agent = http_user_agent();
    auto request = new_request(settings, url, user_agent);
    if (!request) {
        return std::unexpected(request.error());
    }
    CURL* curl = request->get();
    // An empty value removes the Accept header curl would add, so the user agent is the only
    // header this request sets.
    HeaderList headers = append_headers({"Accept:"});
    BodyBuffer body;
    CURLcode code = headers ? CURLE_OK : CURLE_OUT_OF_MEMORY;
    set_option(curl, code, CURLOPT_HTTPHEADER, headers.get());
    set_option(curl, code, CURLOPT_FAILONERROR, 1L);
    // Refuses an announced length over the limit before any of the body is read.
    set_option(curl, code, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(http_body_limit));
    set_option(curl, code, CURLOPT_WRITEFUNCTION, &keep_body);
    set_option(curl, code, CURLOPT_WRITEDATA, &body);
    if (code == CURLE_OK) {
        code = curl_easy_perform(curl);
    }
    if (body.over_limit) {
        return std::unexpected("the answer is larger than 10485760 bytes");
    }
    if (code != CURLE_OK) {
        return std::unexpected(curl_easy_strerror(code));
    }
    return text::utf8_lossy(body.bytes);
}

std::expected<void, std::string> http_post_json(const HttpSettings& settings,
                                                const std::string& url, std::string_view body) {
    std::string user_agent = http_user_agent();
    auto request = new_request(settings, url, user_agent);
    if (!request) {
        return std::unexpected(request.error());
    }
    CURL* curl = request->get();
    // "Expect:" keeps curl from waiting for a 100-continue on longer bodies.
    HeaderList headers = append_headers({"Content-Type: application/json", "Accept:", "Expect:"});
    CURLcode code = headers ? CURLE_OK : CURLE_OUT_OF_MEMORY;
    set_option(curl, code, CURLOPT_HTTPHEADER, headers.get());
    set_option(curl, code, CURLOPT_POST, 1L);
    set_option(curl, code, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set_option(curl, code, CURLOPT_POSTFIELDS, body.data());
    set_option(curl, code, CURLOPT_WRITEFUNCTION, &drop_body);
    if (code == CURLE_OK) {
        code = curl_easy_perform(curl);
    }
    if (code != CURLE_OK) {
        return std::unexpected(curl_easy_strerror(code));
    }
    return {};
}

} // namespace core
