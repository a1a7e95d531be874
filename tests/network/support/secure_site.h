#pragma once
// A local HTTPS site with its own certificate authority, and request settings that trust it.

#include "local_https_server.h"
#include "test_certificates.h"

#include "core/http_settings.h"
#include "support/temp_dir.h"

#include <chrono>
#include <string>
#include <string_view>

namespace testing_support {

struct SecureSite {
    TempDir folder;
    TestCertificates certificates = make_test_certificates(folder.path);
    LocalServer site{&certificates};
    // A request meant to succeed gets far more time than the product's 8 seconds, which a busy
    // machine running the sanitizer build could use up; tests of the time-out set their own.
    core::HttpSettings settings{.ca_file = certificates.ca_file.string(),
                                .timeout = std::chrono::minutes(1)};

    std::string url(std::string_view path) const { return site.origin() + std::string(path); }
};

} // namespace testing_support
