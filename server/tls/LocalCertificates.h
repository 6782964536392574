#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace journal::tls {

struct CertificateFiles {
    std::filesystem::path authority; // the CA certificate that clients trust
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// Makes a local CA (ca.pem, its key ca.key) and a server certificate (server.pem, server.key) for localhost,
// 127.0.0.1, ::1 and `names` (host names and addresses) in `directory`. What is there is kept: the CA, which the
// workstations trust, always; the server certificate while it is valid for every name. Otherwise the kept CA issues
// a new one. Keys are readable by their owner only. Throws std::runtime_error when OpenSSL or the file system fails,
// or when a CA made without a kept key would have to issue.
CertificateFiles ensureLocalCertificates(const std::filesystem::path& directory,
                                         const std::vector<std::string>& names = {});

// Whether `name` is an IPv4 or IPv6 address rather than a host name.
bool isAddress(const std::string& name);

} // namespace journal::tls
