/*
 * Keeps a local certificate authority and a server certificate on disk as PEM files.
 * ensureLocalCertificates() returns at once when the server certificate already names every wanted
 * host. Otherwise it reads the kept CA, or makes a new self-signed one, and has it sign a fresh
 * server certificate for all the names. Each certificate starts in newCertificate() and then gets
 * its issuer, extensions and signature. Every file is written by writeFile(), each key before its
 * certificate.
 */
#include "tls/LocalCertificates.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <unistd.h>

namespace journal::tls {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

// Validity is in days: about ten years for the CA and five for the server certificate, both
// counted from now by newCertificate().
constexpr long authorityDays = 3650;
constexpr long serverDays = 1825;

struct Authority {
    Key key;
    Certificate certificate;
};

// Every OpenSSL or file failure ends in this exception. Nothing is rolled back, so files already
// written stay.
void require(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error("cannot make the local certificates: " + what);
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    require(key != nullptr, "key generation");
    return key;
}

// The context names issuer and subject so that values such as "hash" and "keyid:always" can be
// worked out from their keys. X509_add_ext keeps its own copy, so the one built here is freed.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    require(extension != nullptr, "certificate extension " + value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

Certificate newCertificate(EVP_PKEY* key, const std::string& commonName, long days) {
    Certificate certificate(X509_new(), &X509_free);
    require(certificate != nullptr, "certificate");
    // Version 2 is the zero-based number of X.509 v3, which extensions need.
    X509_set_version(certificate.get(), 2);
    // A random serial, so a browser or client that cached an older certificate never confuses the two.
    unsigned char serialBytes[16];
    require(RAND_bytes(serialBytes, sizeof serialBytes) == 1, "random serial");
    // Clearing the top bit keeps the 128-bit number positive, as a certificate serial must be.
    serialBytes[0] &= 0x7F;
    BIGNUM* serial = BN_bin2bn(serialBytes, sizeof serialBytes, nullptr);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate.get()));
    BN_free(serial);
    // The certificate is valid from an hour ago, so a client whose clock runs a little behind
    // still accepts it. For the server certificate, 1825 days add 157,680,000 seconds.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), days * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    // Only the subject is set here. Each caller sets the issuer: the CA uses its own subject, and
    // the server certificate uses the CA's.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Repair journal"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return certificate;
}

void sign(X509* certificate, EVP_PKEY* issuerKey) {
    require(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "signing");
}

// The file gets its permissions when it is created, so a private key is never readable by others, not even briefly.
void writeFile(const std::filesystem::path& path, mode_t mode, const auto& write) {
    // open() with O_EXCL fails on an existing file, so any old one is removed first. remove() on a
    // missing path just returns false.
    std::filesystem::remove(path);
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    require(descriptor >= 0, "cannot write " + path.string() + ": " + std::strerror(errno));
    File file(::fdopen(descriptor, "w"), &std::fclose);
    // Without a FILE the descriptor has no owner, so it is closed by hand. With one, fclose closes
    // both.
    if (file == nullptr)
        ::close(descriptor);
    require(file != nullptr, "cannot write " + path.string());
    require(write(file.get()) == 1, "cannot write " + path.string());
}

File openFile(const std::filesystem::path& path) {
    File file(std::fopen(path.c_str(), "r"), &std::fclose);
    require(file != nullptr, "cannot read " + path.string() + ": " + std::strerror(errno));
    return file;
}

Certificate readCertificate(const std::filesystem::path& path) {
    // The FILE from openFile() lives until the end of this statement, so it is read before it is
    // closed.
    Certificate certificate(PEM_read_X509(openFile(path).get(), nullptr, nullptr, nullptr), &X509_free);
    require(certificate != nullptr, path.string() + " holds no certificate");
    return certificate;
}

Authority newAuthority(const CertificateFiles& files, const std::filesystem::path& keyFile) {
    Authority authority{newKey(), Certificate(nullptr, &X509_free)};
    authority.certificate = newCertificate(authority.key.get(), "Repair journal local CA", authorityDays);
    X509* certificate = authority.certificate.get();
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    // pathlen:0 lets this CA sign end certificates only, not further CAs. The subject key
    // identifier gives the server certificate's authority key identifier something to point to.
    addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    sign(certificate, authority.key.get());
    // The key is written first because a ca.pem that is present is taken as a kept CA, and
    // ensureLocalCertificates refuses a CA whose ca.key is missing.
    writeFile(keyFile, 0600, [&](FILE* file) {
        return PEM_write_PrivateKey(file, authority.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    writeFile(files.authority, 0644, [&](FILE* file) { return PEM_write_X509(file, certificate); });
    return authority;
}

Authority readAuthority(const CertificateFiles& files, const std::filesystem::path& keyFile) {
    Key key(PEM_read_PrivateKey(openFile(keyFile).get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    require(key != nullptr, keyFile.string() + " holds no key");
    return {std::move(key), readCertificate(files.authority)};
}

// True only if every name matches: addresses against IP entries, the rest as host names. A result
// other than 1, an error included, counts as not valid. An unreadable file throws.
bool validFor(const std::filesystem::path& certificateFile, const std::vector<std::string>& names) {
    const Certificate certificate = readCertificate(certificateFile);
    for (const std::string& name : names) {
        const int valid = isAddress(name) ? X509_check_ip_asc(certificate.get(), name.c_str(), 0)
                                          : X509_check_host(certificate.get(), name.data(), name.size(), 0, nullptr);
        if (valid != 1)
            return false;
    }
    return true;
}

void issueServerCertificate(const Authority& authority, const std::vector<std::string>& names,
                            const CertificateFiles& files) {
    const Key serverKey = newKey();
    // The common name is the first name, which ensureLocalCertificates always makes "localhost".
    const Certificate server = newCertificate(serverKey.get(), names.front(), serverDays);
    X509* issuer = authority.certificate.get();
    X509_set_issuer_name(server.get(), X509_get_subject_name(issuer));
    addExtension(server.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(server.get(), issuer, NID_ext_key_usage, "serverAuth");
    std::string alternativeNames;
    for (const std::string& name : names)
        alternativeNames +=
            (alternativeNames.empty() ? "" : ",") + std::string(isAddress(name) ? "IP:" : "DNS:") + name;
    addExtension(server.get(), issuer, NID_subject_alt_name, alternativeNames);
    // keyid:always takes the key identifier from the issuer's certificate, which newAuthority()
    // gives one.
    addExtension(server.get(), issuer, NID_authority_key_identifier, "keyid:always");
    sign(server.get(), authority.key.get());
    writeFile(files.key, 0600, [&](FILE* file) {
        return PEM_write_PrivateKey(file, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    // Written last: its presence says the pair is complete.
    writeFile(files.certificate, 0644, [&](FILE* file) { return PEM_write_X509(file, server.get()); });
}

} // namespace

bool isAddress(const std::string& name) {
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, name.c_str(), address) == 1 || ::inet_pton(AF_INET6, name.c_str(), address) == 1;
}

CertificateFiles ensureLocalCertificates(const std::filesystem::path& directory,
                                         const std::vector<std::string>& names) {
    const CertificateFiles files{directory / "ca.pem", directory / "server.pem", directory / "server.key"};
    const std::filesystem::path authorityKey = directory / "ca.key";
    // These three names come first in every server certificate; the names passed in follow in the
    // order given.
    std::vector<std::string> serverNames{"localhost", "127.0.0.1", "::1"};
    serverNames.insert(serverNames.end(), names.begin(), names.end());
    const bool authorityKept = std::filesystem::exists(files.authority);
    // Nothing is made only when all three files exist and the certificate matches every name. A
    // missing ca.pem leads to a new CA, and so to a new server certificate, even if the old one
    // would match.
    if (authorityKept && std::filesystem::exists(files.certificate) && std::filesystem::exists(files.key) &&
        validFor(files.certificate, serverNames))
        return files;
    // A kept CA without its key cannot sign, and replacing it would break the workstations' trust
    // in it, so this stops instead.
    if (authorityKept && !std::filesystem::exists(authorityKey))
        throw std::runtime_error("the local CA in " + directory.string() +
                                 " keeps no key (an older server made it), so it cannot issue a certificate for " +
                                 "the names asked for: move that folder away and the server makes a new CA; the " +
                                 "workstations then need a client package with the new ca.pem");
    std::filesystem::create_directories(directory);
    const Authority authority = authorityKept ? readAuthority(files, authorityKey) : newAuthority(files, authorityKey);
    issueServerCertificate(authority, serverNames, files);
    return files;
}

} // namespace journal::tls
