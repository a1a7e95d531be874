#pragma once

#include <filesystem>

namespace testing_support {

// PEM files of a certificate authority made for one test and of a server certificate it signed
// for 127.0.0.1 and localhost.
struct TestCertificates {
    std::filesystem::path ca_file;
    std::filesystem::path server_certificate_file;
    std::filesystem::path server_key_file;
};

TestCertificates make_test_certificates(const std::filesystem::path& folder);

} // namespace testing_support
