#include "test_certificates.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("making test certificates failed: ") + what);
    }
}

Key new_key() {
    Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    require(key != nullptr, "key");
    return key;
}

// Signs subject_key's certificate with issuer_key; a null issuer makes it self-signed.
Certificate new_certificate(EVP_PKEY* subject_key, const char* common_name, X509* issuer,
                            EVP_PKEY* issuer_key, long serial,
                            const std::vector<std::pair<int, const char*>>& extensions) {
    Certificate certificate(X509_new(), &X509_free);
    X509* x = certificate.get();
    // Version 2 is X.509 version 3, which the extensions added below require.
    require(x && X509_set_version(x, 2) == 1, "version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(x), serial) == 1, "serial");
    require(X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr, "not before");
    require(X509_gmtime_adj(X509_getm_notAfter(x), 86400) != nullptr, "not after");
    require(X509_set_pubkey(x, subject_key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(x);
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                       0) == 1,
            "subject");
    // A self-signed certificate uses its own subject as issuer.
    require(X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name) == 1, "issuer");
    X509V3_CTX context;
    // The context gives each extension its issuer certificate; the authority key identifier on the
    // server certificate reads the subject key identifier from it.
    X509V3_set_ctx(&context, issuer ? issuer : x, x, nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        require(extension != nullptr, value);
        int added = X509_add_ext(x, extension, -1);
        // The extension is freed before the check, so a failure does not leak it.
        X509_EXTENSION_free(extension);
        require(added == 1, value);
    }
    // For the self-signed authority, the caller passes the subject's own key as issuer_key.
    require(X509_sign(x, issuer_key, EVP_sha256()) > 0, "signature");
    return certificate;
}

template <typename Write> void write_pem(const std::filesystem::path& path, Write write) {
    // The unique_ptr closes the file even when require throws.
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    require(file != nullptr, "open file");
    // The PEM writers return 1 on success.
    require(write(file.get()) == 1, "write file");
}

} // namespace

TestCertificates make_test_certificates(const std::filesystem::path& folder) {
    Key ca_key = new_key();
    Certificate ca = new_certificate(ca_key.get(), "Local test authority", nullptr, ca_key.get(), 1,
                                     {{NID_basic_constraints, "critical,CA:TRUE"},
                                      {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                      {NID_subject_key_identifier, "hash"}});
    Key server_key = new_key();
    Certificate server = new_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2,
                                         {{NID_basic_constraints, "critical,CA:FALSE"},
                                          {NID_key_usage, "critical,digitalSignature"},
                                          {NID_ext_key_usage, "serverAuth"},
                                          {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                          {NID_authority_key_identifier, "keyid"}});

    TestCertificates files{.ca_file = folder / "ca.pem",
                           .server_certificate_file = folder / "server.pem",
                           .server_key_file = folder / "server-key.pem"};
    write_pem(files.ca_file, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
    write_pem(files.server_certificate_file,
              [&](FILE* f) { return PEM_write_X509(f, server.get()); });
    write_pem(files.server_key_file, [&](FILE* f) {
        // The key is written without encryption, so the server loads it without a passphrase.
        return PEM_write_PrivateKey(f, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return files;
}

} // namespace testing_support
