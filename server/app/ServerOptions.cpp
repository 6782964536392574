#include "app/ServerOptions.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace journal::app {
namespace {

std::filesystem::path defaultDataDirectory() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && *dataHome != '\0')
        return std::filesystem::path(dataHome) / "repair-journal";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".local/share/repair-journal";
}

void parseListen(const std::string& value, ServerOptions& options) {
    const std::size_t colon = value.rfind(':');
    int port = 0;
    const char* portBegin = value.data() + colon + 1;
    const char* portEnd = value.data() + value.size();
    if (colon == std::string::npos || colon == 0 || std::from_chars(portBegin, portEnd, port).ptr != portEnd ||
        port < 0 || port > 65535)
        throw std::invalid_argument("--listen takes HOST:PORT, for example 127.0.0.1:8443");
    options.host = value.substr(0, colon);
    if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']')
        options.host = options.host.substr(1, options.host.size() - 2);
    options.port = port;
}

// The whole file is the key; the one line end that editors add is not part of it.
std::string readKeyFile(const std::filesystem::path& file) {
    const std::string refusal = "the key file " + file.string();
    if (std::filesystem::is_directory(file))
        throw std::runtime_error(refusal + " is a folder");
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw std::runtime_error(refusal + " cannot be read: " + std::strerror(errno));
    std::string key{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (key.ends_with('\n'))
        key.pop_back();
    if (key.ends_with('\r'))
        key.pop_back();
    if (key.empty())
        throw std::runtime_error(refusal + " is empty");
    if (key.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error(refusal + " must hold the key on one line");
    return key;
}

} // namespace

std::string usage() {
    return R"(Usage: journal-server [options]

The repair journal server: answers the journal client over HTTPS at https://HOST:PORT/api/index.

Options:
  --listen HOST:PORT      address to listen on (default 127.0.0.1:8443)
  --database LOCATION     sqlite:PATH or a PostgreSQL URL postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE
                          (default sqlite:DATA-DIR/journal.sqlite3)
  --data-dir DIR          where the SQLite database and the local certificates live
                          (default $XDG_DATA_HOME/repair-journal, else ~/.local/share/repair-journal)
  --cert FILE             server certificate (PEM); with --cert-key. Without them the server makes a local CA and
                          a certificate for localhost and 127.0.0.1 in DATA-DIR/tls/ (clients trust DATA-DIR/tls/ca.pem)
  --cert-key FILE         private key of --cert (PEM)
  --key ACCESSKEY         the access key clients send (default QmWrTsXnPdKa)
  --key-file FILE         read the access key from FILE, one line; unlike --key it stays out of the process list
  --date-format PATTERN   date form clients send and read (default dd.MM.yyyy)
  --time-format PATTERN   time form clients send and read (default HH:mm:ss)
                          patterns: d dd M MM yy yyyy H HH h hh m mm s ss AP ap, 'quoted text', other characters as is
  --demo                  fill an empty database with a small demo plant
  --help                  show this text
)";
}

ServerOptions parseOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    std::optional<std::string> key;
    std::optional<std::filesystem::path> keyFile;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> inlineValue;
        if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                throw std::invalid_argument(name + " needs a value");
            return arguments[++i];
        };
        if (name == "--help" || name == "-h")
            options.help = true;
        else if (name == "--demo")
            options.demo = true;
        else if (name == "--listen")
            parseListen(value(), options);
        else if (name == "--database")
            options.database = value();
        else if (name == "--data-dir")
            options.dataDirectory = value();
        else if (name == "--cert")
            options.certificate = value();
        else if (name == "--cert-key")
            options.certificateKey = value();
        else if (name == "--key")
            key = value();
        else if (name == "--key-file")
            keyFile = value();
        else if (name == "--date-format")
            options.dateFormat = value();
        else if (name == "--time-format")
            options.timeFormat = value();
        else
            throw std::invalid_argument("unknown option " + name);
    }
    if (options.certificate.has_value() != options.certificateKey.has_value())
        throw std::invalid_argument("--cert and --cert-key go together");
    if (key && keyFile)
        throw std::invalid_argument("--key and --key-file exclude each other");
    if (key && key->empty())
        throw std::invalid_argument("--key must not be empty");
    if (key)
        options.accessKey = *key;
    if (keyFile)
        options.accessKey = readKeyFile(*keyFile);
    if (options.dataDirectory.empty())
        options.dataDirectory = defaultDataDirectory();
    if (options.database.empty())
        options.database = "sqlite:" + (options.dataDirectory / "journal.sqlite3").string();
    return options;
}

} // namespace journal::app
