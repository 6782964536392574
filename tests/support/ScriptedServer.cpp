/*
 * Runs an HTTPS server on the loopback interface in a background thread. Each POST is recorded and
 * answered from a queue of scripted replies, or from a default reply once the queue is empty. One
 * mutex guards the queue, the default and the recorded requests between the server's handler
 * threads and the test thread. The self-signed certificate is made once per process with the
 * openssl tool and handed to death-test children through an environment variable. The file also
 * compresses text with zlib for encoded replies and decodes recorded form bodies back into command
 * text.
 */
#include "ScriptedServer.h"

#include "ChannelSettingsForTesting.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <httplib.h>
#include <stdexcept>
#include <unistd.h>
#include <zlib.h>

namespace journal::testing {
namespace {

// Lengths must match. Each byte goes through std::tolower as unsigned char, which keeps the call
// defined for bytes above 127.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Death-test children re-run the test program and end with _Exit, which skips every clean-up:
// they reuse the directory of the process that made the files (named in the environment they
// inherit), and only that process removes it.
class CertificateFiles {
public:
    CertificateFiles() {
        static constexpr const char* kInherited = "JOURNAL_TEST_CERTIFICATES";
        // A set variable means the files were made by a parent process, so this instance only
        // reuses them and never deletes them.
        if (const char* inherited = std::getenv(kInherited); inherited != nullptr) {
            fDirectory = inherited;
        } else {
            // The process id keeps test processes running side by side from sharing one directory.
            fDirectory = std::filesystem::temp_directory_path() / ("journal-test-" + std::to_string(getpid()));
            fOwner = true;
        }
        fFiles = {fDirectory / "certificate.pem", fDirectory / "key.pem"};
        if (fOwner) {
            make();
            // Exported only after the files exist, so children started later find them ready; the
            // flag 1 replaces any older value.
            setenv(kInherited, fDirectory.c_str(), 1);
        }
    }
    ~CertificateFiles() {
        if (fOwner) {
            // Removal errors are swallowed so that destruction at process exit never throws.
            std::error_code ignored;
            std::filesystem::remove_all(fDirectory, ignored);
        }
    }
    const TestCertificate& files() const { return fFiles; }

private:
    void make() const {
        std::filesystem::create_directories(fDirectory);
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                    " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                    fFiles.key.string() + "' -out '" + fFiles.certificate.string() + "' 2>/dev/null";
        // Any nonzero status from the shell aborts with an exception, including one where openssl
        // itself could not be run.
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("openssl could not make a test certificate");
        }
    }

    std::filesystem::path fDirectory;
    TestCertificate fFiles;
    bool fOwner = false;
};

} // namespace

std::string compressed(std::string_view text, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib refused to compress");
    }
    // deflateBound gives a size large enough for the whole output, so one deflate call with
    // Z_FINISH compresses everything, and the buffer is then trimmed to total_out.
    std::string out(deflateBound(&stream, text.size()), '\0');
    // zlib's input pointer is not const, so constness is cast away; deflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The files are made on the first call and shared by every later caller in the process.
const TestCertificate& testCertificate() {
    static const CertificateFiles files;
    return files.files();
}

// Only a body that starts with the data field and has another field after it is decoded. The text
// up to the first '&' is form-decoded, '+' to a space and %XX to that hex byte:
// data=%7B%22a%22%3A1%7D&key=x gives {"a":1}.
std::string RecordedRequest::command() const {
    const std::string prefix = "data=";
    const std::size_t end = body.find('&');
    if (!body.starts_with(prefix) || end == std::string::npos)
        return "not a form with data first: " + body;
    std::string text;
    for (std::size_t i = prefix.size(); i < end; ++i) {
        if (body[i] == '+') {
            text += ' ';
        } else if (body[i] == '%' && i + 2 < end) {
            text += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += body[i];
        }
    }
    return text;
}

std::string RecordedRequest::header(const std::string& name) const {
    const auto found =
        std::ranges::find_if(headers, [&](const auto& header) { return equalsIgnoringCase(header.first, name); });
    // The first match in stored order is returned; a header that is present but empty also gives
    // an empty string.
    return found == headers.end() ? std::string() : found->second;
}

ScriptedServer::ScriptedServer()
    : fServer(
          std::make_unique<httplib::SSLServer>(testCertificate().certificate.c_str(), testCertificate().key.c_str())) {
    fDefaultReply.body = R"({"success":true})";
    fServer->set_keep_alive_timeout(1); // a kept-alive connection must not hold up stop()
    fServer->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        // Connection details the library adds as headers are dropped, so the recorded headers hold
        // only what the client sent.
        RecordedRequest recorded{request.method, request.path, {}, request.body};
        for (const auto& [name, value] : request.headers) {
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
                recorded.headers.emplace_back(name, value);
            }
        }
        Reply reply;
        {
            // The request is recorded and its reply taken under one lock, so the n-th recorded
            // request always gets the n-th scripted reply, even with concurrent handlers.
            std::unique_lock lock(fMutex);
            fRequests.push_back(std::move(recorded));
            reply = nextReply();
            // The wait releases the lock and ends early once the destructor sets fStopped; a zero
            // stall returns at once, because the predicate is checked first.
            fStopping.wait_for(lock, reply.stall, [this] { return fStopped; });
        }
        // A redirect overrides every other field of the reply, and Location is an absolute URL on
        // this same server.
        if (!reply.redirectTo.empty()) {
            response.status = 307;
            response.set_header("Location", url(reply.redirectTo));
            return;
        }
        response.status = reply.status;
        if (!reply.contentEncoding.empty()) {
            response.set_header("Content-Encoding", reply.contentEncoding);
        }
        response.set_content(reply.body, reply.contentType.c_str());
    });
    // Binding before listening gives the ephemeral port at once, so url() is correct as soon as
    // the constructor returns.
    fPort = fServer->bind_to_any_port("127.0.0.1");
    if (fPort <= 0) {
        throw std::runtime_error("the test server could not bind");
    }
    fListener = std::thread([this] { fServer->listen_after_bind(); });
    // Waits until the listener thread is running, so a request sent right after construction is
    // not refused.
    while (!fServer->is_running()) {
        std::this_thread::yield();
    }
}

// fStopped is set under the lock before the notify, so a stalled handler either sees it before
// waiting or is woken. stop() then ends listen_after_bind, and join waits for the listener thread.
ScriptedServer::~ScriptedServer() {
    {
        const std::lock_guard lock(fMutex);
        fStopped = true;
    }
    fStopping.notify_all();
    fServer->stop();
    fListener.join();
}

void ScriptedServer::script(Reply reply) {
    const std::lock_guard lock(fMutex);
    fScript.push_back(std::move(reply));
}

void ScriptedServer::setDefaultReply(Reply reply) {
    const std::lock_guard lock(fMutex);
    fDefaultReply = std::move(reply);
}

std::vector<RecordedRequest> ScriptedServer::requests() const {
    const std::lock_guard lock(fMutex);
    return fRequests;
}

std::string ScriptedServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(fPort) + path;
}

ChannelSettings ScriptedServer::settings(std::chrono::milliseconds timeout) const {
    // Clients get the server's own self-signed certificate as their CA file, so verifying the
    // server succeeds; the timeout goes over in milliseconds.
    return {url(), testCertificate().certificate.string(), static_cast<long>(timeout.count()), kAccessKey};
}

void ScriptedServer::useAsEndpoint(std::chrono::milliseconds timeout) const {
    setChannelSettings(settings(timeout));
}

// The caller holds fMutex. A scripted reply is used once, while the default is copied for every
// request after the script runs out.
Reply ScriptedServer::nextReply() {
    if (fScript.empty()) {
        return fDefaultReply;
    }
    Reply reply = std::move(fScript.front());
    fScript.pop_front();
    return reply;
}

} // namespace journal::testing
