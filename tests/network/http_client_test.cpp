/*
 * Tests the HTTPS request helpers against a local site that trusts only its own certificate
 * authority and records every request it receives. Each test starts a fresh SecureSite, registers
 * handlers on its server, makes requests through core::http_get_text or core::http_post_json, and
 * then checks both the result and the recorded requests. Together the tests cover which headers
 * are sent, how statuses and redirects are handled, the refusal of plain HTTP and of unknown
 * roots, the body limit, time-outs, abandoning, proxy variables and connection reuse. Held
 * handlers stay blocked until the site is destroyed at the end of each test.
 */
#include "core/http_client.h"

#include "support/eventually.h"
#include "support/secure_site.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace {

using testing_support::LocalServer;
using testing_support::SecureSite;

TEST(HttpGetText, SendsOnlyTheUserAgentAndReadsTheBody) {
    SecureSite site;
    site.site.server->Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("caf\xC3\xA9 \xFF!", "text/html; charset=iso-8859-1");
    });
    auto body = core::http_get_text(site.settings, site.url("/page"));
    // Streaming error() on failure puts the client's reason into the test output.
    ASSERT_TRUE(body.has_value()) << body.error();
    // The named charset is not applied; the invalid byte becomes U+FFFD.
    EXPECT_EQ(*body, "caf\xC3\xA9 \xEF\xBF\xBD!");
    auto requests = site.site.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The recorded names leave out the server's own connection entries, so this equality means the
    // client adds no header beyond these two.
    EXPECT_EQ(requests[0].header_names, (std::vector<std::string>{"Host", "User-Agent"}));
    EXPECT_EQ(requests[0].headers.find("User-Agent")->second, "CorvelDezuro/2.0.6");
}

TEST(HttpGetText, FailsOnStatusesFromFourHundred) {
    SecureSite site;
    site.site.server->Get(R"(/status/(\d+))",
                          [](const httplib::Request& request, httplib::Response& response) {
                              // The status comes from the path, so one handler serves every status
                              // the loops below request.
                              response.status = std::stoi(request.matches[1]);
                              response.set_content("{\"version\":\"9.9.9\"}", "application/json");
                          });
    // 399 counts as success: only statuses of 400 and above fail, and the response body is ignored
    // in both cases.
    for (int status : {200, 204, 399}) {
        EXPECT_TRUE(
            core::http_get_text(site.settings, site.url("/status/" + std::to_string(status))))
            << status;
    }
    for (int status : {400, 404, 500, 503}) {
        EXPECT_FALSE(
            core::http_get_text(site.settings, site.url("/status/" + std::to_string(status))))
            << status;
    }
}

TEST(HttpGetText, FollowsFiveRedirectsButNotSix) {
    SecureSite site;
    site.site.server->Get(R"(/hop/(\d+))",
                          [](const httplib::Request& request, httplib::Response& response) {
                              int left = std::stoi(request.matches[1]);
                              if (left == 0) {
                                  response.set_content("arrived", "text/plain");
                              } else {
                                  // Each hop counts down by one, so /hop/N answers after N
                                  // redirects.
                                  response.set_redirect("/hop/" + std::to_string(left - 1));
                              }
                          });
    auto five = core::http_get_text(site.settings, site.url("/hop/5"));
    ASSERT_TRUE(five.has_value()) << five.error();
    EXPECT_EQ(*five, "arrived");
    // Six requests are /hop/5 plus the five redirect targets /hop/4 to /hop/0.
    EXPECT_EQ(site.site.requests().size(), 6u);

    EXPECT_FALSE(core::http_get_text(site.settings, site.url("/hop/6")));
    // /hop/6 is recorded at /hop/6 through /hop/1: six requests, then the sixth redirect is
    // refused, for 12 requests in total.
    EXPECT_EQ(site.site.requests().size(), 6u + 6u) << "the sixth redirect is not followed";
}

TEST(HttpGetText, RefusesPlainHttpAddressesAndRedirects) {
    SecureSite site;
    LocalServer plain(nullptr);
    plain.server->Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("plain", "text/plain");
    });
    std::string plain_address = plain.origin() + "/";
    site.site.server->Get("/to-plain", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(plain_address);
    });
    // A plain address is refused before any connection is made, and so is a redirect to one;
    // plain.requests() being empty proves that neither call reached that server.
    EXPECT_FALSE(core::http_get_text(site.settings, plain_address));
    EXPECT_FALSE(core::http_get_text(site.settings, site.url("/to-plain")));
    EXPECT_FALSE(core::http_post_json(site.settings, plain_address, "{}"));
    EXPECT_TRUE(plain.requests().empty());
    // Only the redirecting path was fetched on the secure site, so the refusal happens after the
    // redirect answer and before any request to its target.
    EXPECT_EQ(site.site.requested_paths(), (std::vector<std::string>{"/to-plain"}));
}

TEST(HttpGetText, TrustsOnlyTheConfiguredRoots) {
    SecureSite site;
    site.site.server->Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello", "text/plain");
    });
    core::HttpSettings system_roots = site.settings;
    // With no CA file the site's own authority is unknown, so the handshake fails before any
    // request reaches the pre-routing recorder, and requests() stays empty.
    system_roots.ca_file.clear();
    EXPECT_FALSE(core::http_get_text(system_roots, site.url("/")));
    EXPECT_FALSE(core::http_post_json(system_roots, site.url("/"), "{}"));
    EXPECT_TRUE(site.site.requests().empty());
    EXPECT_TRUE(core::http_get_text(site.settings, site.url("/")));
}

TEST(HttpGetText, BodyLimitIsTenMebibytes) {
    SecureSite site;
    // A body of exactly http_body_limit bytes must still be accepted, so the limit is inclusive.
    const std::string at_limit(core::http_body_limit, 'a');
    site.site.server->Get("/at-limit", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(at_limit, "text/plain");
    });
    site.site.server->Get("/over-limit", [&](const httplib::Request&, httplib::Response& response) {
        // One byte over the limit, with the length announced up front.
        response.set_content(at_limit + "b", "text/plain");
    });
    // Without a length announced, the limit can only be found while reading.
    site.site.server->Get("/over-limit-chunked",
                          [&](const httplib::Request&, httplib::Response& response) {
                              response.set_chunked_content_provider(
                                  "text/plain", [&](std::size_t, httplib::DataSink& sink) {
                                      // The limit and one extra byte are written as two writes, so
                                      // the overflow arrives in a separate write after a body that
                                      // would fit.
                                      sink.write(at_limit.data(), at_limit.size());
                                      sink.write("b", 1);
                                      sink.done();
                                      return true;
                                  });
                          });
    auto body = core::http_get_text(site.settings, site.url("/at-limit"));
    ASSERT_TRUE(body.has_value()) << body.error();
    EXPECT_EQ(body->size(), core::http_body_limit);
    EXPECT_FALSE(core::http_get_text(site.settings, site.url("/over-limit")));
    EXPECT_FALSE(core::http_get_text(site.settings, site.url("/over-limit-chunked")));
}

TEST(HttpGetText, StopsReadingAsSoonAsTheBodyPassesTheLimit) {
    SecureSite site;
    // 1 GiB is offered in 64 KiB chunks; offered / 8 is 128 MiB, far above the limit, so passing
    // the check below means the client hung up early.
    constexpr std::size_t offered = std::size_t{1} << 30;
    std::atomic<std::size_t> sent = 0;
    site.site.server->Get("/endless", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/plain",
                                              [&](std::size_t, httplib::DataSink& sink) {
                                                  static const std::string chunk(64 * 1024, 'x');
                                                  while (sent < offered) {
                                                      // write fails once the client has closed the
                                                      // connection, which ends the provider instead of
                                                      // writing the rest of the gigabyte.
                                                      if (!sink.write(chunk.data(), chunk.size())) {
                                                          return false;
                                                      }
                                                      sent += chunk.size();
                                                  }
                                                  sink.done();
                                                  return true;
                                              });
    });
    EXPECT_FALSE(core::http_get_text(site.settings, site.url("/endless")));
    // Only what the socket buffers could hold beyond the limit was sent by then.
    EXPECT_LT(sent.load(), offered / 8);
}

TEST(HttpGetText, TheOverallTimeOutEndsARequestThatGetsNoAnswer) {
    SecureSite site;
    auto never_answer = [&](const httplib::Request&, httplib::Response&) {
        // Blocks this handler until the site is destroyed, so only the client's time-out can end
        // the request.
        site.site.hold_until_shutdown();
    };
    site.site.server->Get("/silent", never_answer);
    site.site.server->Post("/silent", never_answer);
    // 500 ms keeps the test short, and the same setting applies to both GET and POST.
    site.settings.timeout = std::chrono::milliseconds(500);
    EXPECT_FALSE(core::http_get_text(site.settings, site.url("/silent")));
    EXPECT_FALSE(core::http_post_json(site.settings, site.url("/silent"), "{}"));
}

TEST(HttpRequests, AbandoningEndsARequestInFlightAndRefusesNewOnes) {
    SecureSite site;
    std::atomic<bool> abandon{false};
    std::atomic<int> waiting{0};
    auto never_answer = [&](const httplib::Request&, httplib::Response&) {
        ++waiting;
        site.site.hold_until_shutdown();
    };
    site.site.server->Get("/silent", never_answer);
    site.site.server->Post("/silent", never_answer);
    // Long enough that only abandoning can end the requests in this test's lifetime.
    site.settings.timeout = std::chrono::minutes(2);
    // The client reads this flag through the pointer while the request is in flight, so it must be
    // atomic and must outlive every request made with these settings.
    site.settings.abandon = &abandon;

    using Request = std::function<std::expected<void, std::string>()>;
    const std::pair<const char*, Request> requests[] = {
        {"GET",
         [&]() -> std::expected<void, std::string> {
             auto body = core::http_get_text(site.settings, site.url("/silent"));
             if (!body) {
                 return std::unexpected(body.error());
             }
             return {};
         }},
        {"POST", [&] { return core::http_post_json(site.settings, site.url("/silent"), "{}"); }},
    };
    for (const auto& [method, request] : requests) {
        // Cleared for each method, because the previous iteration leaves it raised.
        abandon = false;
        // The count taken before the request lets the thread tell when this request's handler has
        // been entered.
        const int before = waiting.load();
        // Raised once the request waits at the site; should it never get there, raised anyway
        // after a while, so that the test fails instead of waiting for ever.
        std::thread raise([&] {
            EXPECT_TRUE(testing_support::eventually([&] { return waiting.load() != before; }))
                << method;
            abandon = true;
        });
        auto outcome = request();
        // Joined before any ASSERT can leave the test, because destroying a thread that is still
        // joinable ends the process.
        raise.join();
        ASSERT_FALSE(outcome.has_value()) << method;
        // This is the HTTP library's error text for a request cancelled from a callback, which
        // shows that abandoning ended the request in flight.
        EXPECT_EQ(outcome.error(), "Operation was aborted by an application callback") << method;

        // Once abandoned, a request does not even connect.
        const std::size_t sent = site.site.requests().size();
        auto later = request();
        ASSERT_FALSE(later.has_value()) << method;
        EXPECT_EQ(later.error(), "the request was abandoned") << method;
        // An unchanged request count proves that the refused request never reached the site.
        EXPECT_EQ(site.site.requests().size(), sent) << method;
    }
}

TEST(HttpGetText, ProxyVariablesOfTheEnvironmentAreNotRead) {
    SecureSite site;
    site.site.server->Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("direct", "text/plain");
    });
    // Port 9 on loopback has nothing listening: a request sent through this proxy would fail.
    const char* variables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* name : variables) {
        // The last argument of 1 overwrites any value already in the environment.
        setenv(name, "http://127.0.0.1:9", 1);
    }
    auto body = core::http_get_text(site.settings, site.url("/"));
    for (const char* name : variables) {
        // Unset before any ASSERT, so that a failure here cannot leave the proxy variables set for
        // the tests that follow.
        unsetenv(name);
    }
    ASSERT_TRUE(body.has_value()) << body.error();
    EXPECT_EQ(*body, "direct");
}

TEST(HttpGetText, EveryRequestOpensItsOwnConnection) {
    SecureSite site;
    site.site.server->Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("again", "text/plain");
    });
    ASSERT_TRUE(core::http_get_text(site.settings, site.url("/")));
    ASSERT_TRUE(core::http_get_text(site.settings, site.url("/")));
    auto requests = site.site.requests();
    ASSERT_EQ(requests.size(), 2u);
    // client_port comes from the server's REMOTE_PORT entry; different ports mean the second
    // request used a new connection.
    EXPECT_NE(requests[0].client_port, requests[1].client_port);
}

TEST(HttpPostJson, SendsTheBodyAsJsonAndIgnoresTheStatus) {
    SecureSite site;
    site.site.server->Post("/in", [](const httplib::Request&, httplib::Response& response) {
        // A 500 answer still counts as success for POST, unlike for GET.
        response.status = 500;
        response.set_content("broken", "text/plain");
    });
    // The body holds non-ASCII UTF-8 bytes, which must arrive byte for byte.
    std::string body = "{\"a\":\"\xC3\xA9\"}";
    EXPECT_TRUE(core::http_post_json(site.settings, site.url("/in"), body));
    auto requests = site.site.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(requests[0].headers.find("User-Agent")->second, "CorvelDezuro/2.0.6");
    EXPECT_EQ(requests[0].headers.count("Accept"), 0u);
    // No Accept or Expect header is added, so the body is sent straight after the headers.
    EXPECT_EQ(requests[0].headers.count("Expect"), 0u);
}

} // namespace
