// check_update and send_ping through the command dispatcher against a local HTTPS site.

#include "core/dispatch.h"

#include "support/secure_site.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using core::Json;
using testing_support::SecureSite;

// Request paths the commands are expected to hit on the vendor site, compared against the paths
// the site records.
constexpr const char* feed = "/wp-json/corvel/v1/updates/dezuro";
constexpr const char* version_file = "/zenthra-dezuro/version.json";
constexpr const char* download_page = "/zenthra-dezuro/";
constexpr const char* ping = "/wp-json/corvel/v1/ping";

// The status and body the local site returns for one path. The body is always sent as
// application/octet-stream, so the commands cannot go by content type.
struct Answer {
    int status;
    std::string body;
};

// site is declared first so the context can be built on its folder. The constructor points the
// context's vendor address and HTTP settings at this local site, then answers every GET and POST
// by exact path lookup.
struct VendorSite {
    SecureSite site;
    core::Context context = testing_support::make_test_context(site.folder.path);

    // Paths without an answer give 404.
    explicit VendorSite(std::map<std::string, Answer> answers = {}) {
        context.vendor_site = site.site.origin();
        context.http = site.settings;
        // The lambda copies the map, so it stays valid after the constructor's parameter is gone,
        // for as long as the server keeps the handler.
        auto answer = [answers](const httplib::Request& request, httplib::Response& response) {
            auto found = answers.find(request.path);
            if (found == answers.end()) {
                response.status = 404;
                return;
            }
            response.status = found->second.status;
            response.set_content(found->second.body, "application/octet-stream");
        };
        // The ".*" pattern sends every path to the same lookup.
        site.site.server->Get(".*", answer);
        site.site.server->Post(".*", answer);
    }

    // Runs the command's task on its own thread, as the desktop shell's pool does.
    core::CommandResult call(const std::string& name, Json arguments) {
        std::optional<core::CommandResult> answer;
        std::thread worker;
        // invoke_handler returns whether the name matched a handler. The scheduled task is moved
        // onto worker, so the answer callback fires on that thread.
        bool matched = core::invoke_handler(
            context, {name, std::move(arguments)},
            [&answer](core::CommandResult result) { answer = std::move(result); },
            [&worker](std::function<void()> task) { worker = std::thread(std::move(task)); });
        EXPECT_TRUE(matched);
        EXPECT_TRUE(worker.joinable()) << name << " did not run as a task";
        // join waits for the task, so answer is set before it is read. Joining a thread that never
        // started throws std::system_error, which is why the joinable check above reports the
        // command first.
        worker.join();
        return answer.value();
    }

    // The expected download address, built on the same origin that the context uses as its vendor
    // site.
    std::string download_page_url() const { return site.url(download_page); }
};

// A usable feed ends the search at once: keys dump in alphabetical order, latest is the cleaned
// feed version, and only the feed path is requested, with just the Host and User-Agent headers.
TEST(CheckUpdate, AnswersWithKeysInOrder) {
    VendorSite vendor({{feed, {200, R"({"dezuro": {"version": " V2.3.0 "}})"}}});
    auto answer = vendor.call("check_update", Json::object());
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->dump(), R"({"available":true,"current":"2.0.6","latest":"2.3.0","url":")" +
                                  vendor.download_page_url() + "\"}");
    EXPECT_EQ(vendor.site.site.requested_paths(), std::vector<std::string>{feed});
    auto headers = vendor.site.site.requests().front().header_names;
    EXPECT_EQ(headers, (std::vector<std::string>{"Host", "User-Agent"}));
}

// Sources are tried in the order feed, version file, download page, and the first usable version
// stops the walk. A source fails on an error status, on a body that is not exactly one JSON
// document, on a version file that is no object, or when it yields no version. A byte-order mark
// or a second document fails; surrounding white space does not. available is true only when latest
// is newer than 2.0.6, and latest is null when no source gave one.
TEST(CheckUpdate, TriesTheSourcesInOrderUntilOneGivesAVersion) {
    const std::vector<std::string> all_three = {feed, version_file, download_page};
    struct Case {
        const char* name;
        std::map<std::string, Answer> answers;
        Json latest;
        bool available;
        std::vector<std::string> paths;
    } cases[] = {
        {"feed missing, version file used",
         {{version_file, {200, R"({"version": "v2.1.0"})"}}},
         "2.1.0",
         true,
         {feed, version_file}},
        {"feed not JSON, version no string, page scanned",
         {{feed, {200, "<html>dezuro 9.9.9</html>"}},
          {version_file, {200, R"({"version": 2})"}},
          {download_page, {200, "<p>Dezuro v2.0.10</p> and later dezuro 2.1.0"}}},
         "2.1.0",
         true,
         all_three},
        {"a byte-order mark makes the feed no JSON document",
         {{feed, {200, "\xEF\xBB\xBF{\"version\": \"3.0.0\"}"}},
          {version_file, {200, R"({"version": "2.0.6.0"})"}}},
         "2.0.6.0",
         false,
         {feed, version_file}},
        {"white space around a document is allowed",
         {{feed, {200, " \r\n\t{\"version\": \"2.4.0\"}\n "}}},
         "2.4.0",
         true,
         {feed}},
        {"two documents are not one",
         {{feed, {200, R"({"version": "3.0.0"} {})"}},
          {version_file, {200, R"({"version": "2.0.5"})"}}},
         "2.0.5",
         false,
         {feed, version_file}},
        {"the first naming element decides, then the version file",
         {{feed, {200, R"([{"slug": "dezuro"}, {"slug": "dezuro", "version": "3.0.0"}])"}},
          {version_file, {200, R"({"version": "2"})"}}},
         "2",
         false,
         {feed, version_file}},
        {"an error status counts as a failure even with a usable body",
         {{feed, {500, R"({"version": "3.0.0"})"}},
          {version_file, {503, R"({"version": "3.0.0"})"}},
          {download_page, {200, "dezuro 2.0.7"}}},
         "2.0.7",
         true,
         all_three},
        {"a version file that is no object",
         {{version_file, {200, R"([{"version": "3.0.0"}])"}},
          {download_page, {200, "dezuro 2.0.6"}}},
         "2.0.6",
         false,
         all_three},
        {"nothing anywhere", {}, nullptr, false, all_three},
        {"a page without a candidate",
         {{download_page, {200, "Dezuro for Windows 10, version 2.1.0"}}},
         nullptr,
         false,
         all_three},
    };
    // Each row gets a fresh site and context, so the recorded paths hold only that row's requests.
    for (const auto& c : cases) {
        VendorSite vendor(c.answers);
        auto answer = vendor.call("check_update", Json::object());
        ASSERT_TRUE(answer.has_value()) << c.name;
        Json expected = {{"available", c.available},
                         {"current", "2.0.6"},
                         {"latest", c.latest},
                         {"url", vendor.download_page_url()}};
        EXPECT_EQ(*answer, expected) << c.name;
        EXPECT_EQ(vendor.site.site.requested_paths(), c.paths) << c.name;
    }
}

// check_update reads no arguments: null and an object with stray or wrongly typed keys give the
// same answer.
TEST(CheckUpdate, ArgumentsAreIgnored) {
    VendorSite vendor({{version_file, {200, R"({"version": "2.2.0"})"}}});
    auto plain = vendor.call("check_update", nullptr);
    auto with_keys = vendor.call("check_update", Json{{"installId", 5}, {"stray", "x"}});
    ASSERT_TRUE(plain.has_value());
    ASSERT_TRUE(with_keys.has_value());
    EXPECT_EQ(*plain, *with_keys);
    EXPECT_EQ((*plain)["latest"], "2.2.0");
}

TEST(CheckUpdate, AnUnreachableSiteAnswersThatNothingWasFound) {
    VendorSite vendor;
    // Nothing listens on port 1 of the loopback address.
    vendor.context.vendor_site = "https://127.0.0.1:1";
    auto answer = vendor.call("check_update", Json::object());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dump(), R"({"available":false,"current":"2.0.6","latest":null,)"
                              R"("url":"https://127.0.0.1:1/zenthra-dezuro/"})");
}

TEST(SendPing, PostsTheRecordAndAnswersNullWhateverTheStatus) {
    // The answer is JSON null whether the site replies 200 or 500. The body is posted once, as
    // application/json, with locale cut to 12 characters and the stray key dropped. The User-Agent
    // carries the program and its version.
    for (int status : {200, 500}) {
        VendorSite vendor({{ping, {status, "ignored"}}});
        auto answer = vendor.call("send_ping", Json{{"installId", "AbCd-0123456789"},
                                                    {"locale", "de-DE-x-a-long-tag"},
                                                    {"state", "start"},
                                                    {"stray", 1}});
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(*answer, Json(nullptr));
        auto requests = vendor.site.site.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, ping);
        EXPECT_EQ(requests[0].body,
                  R"({"app":"dezuro","install_id":"AbCd-0123456789","locale":"de-DE-x-a-lo",)"
                  R"("os":"windows","state":"start","version":"2.0.6"})");
        EXPECT_EQ(requests[0].headers.find("Content-Type")->second, "application/json");
        EXPECT_EQ(requests[0].headers.find("User-Agent")->second, "CorvelDezuro/2.0.6");
    }
}

// Nothing reaches the site when the id is invalid, which answers null, or when locale is missing
// or null, which answers an error.
TEST(SendPing, SendsNothingForAnInvalidIdOrAnArgumentError) {
    struct Case {
        Json arguments;
        bool answers_null;
    } cases[] = {
        {Json{{"installId", "abc_defgh"}, {"locale", "en"}, {"state", "alive"}}, true},
        {Json{{"installId", "1234567"}, {"locale", "en"}, {"state", "alive"}}, true},
        {Json{{"installId", std::string(65, 'a')}, {"locale", "en"}, {"state", "alive"}}, true},
        {Json{{"installId", ""}, {"locale", "en"}, {"state", "alive"}}, true},
        {Json{{"installId", "abcdefgh"}, {"state", "alive"}}, false},
        {Json{{"installId", "abcdefgh"}, {"locale", nullptr}, {"state", "alive"}}, false},
    };
    for (const auto& c : cases) {
        VendorSite vendor({{ping, {200, ""}}});
        auto answer = vendor.call("send_ping", c.arguments);
        EXPECT_EQ(answer.has_value(), c.answers_null) << c.arguments.dump();
        if (answer) {
            EXPECT_EQ(*answer, Json(nullptr));
        }
        EXPECT_TRUE(vendor.site.site.requests().empty()) << c.arguments.dump();
    }
}

TEST(SendPing, AnUnreachableSiteStillAnswersNull) {
    VendorSite vendor;
    vendor.context.vendor_site = "https://127.0.0.1:1";
    // A failed connection while posting is swallowed too, so send_ping still answers null.
    auto answer =
        vendor.call("send_ping", Json{{"installId", "abcdefgh"}, {"locale", ""}, {"state", "x"}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, Json(nullptr));
}

} // namespace
