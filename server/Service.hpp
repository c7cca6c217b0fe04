// The game web service over HTTPS: the card draw, the event-date check and the data pack, with
// size caps, time-outs, a bounded pool of worker threads and one log line per request.
#pragma once

#include "ServiceConfig.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
class SSLServer;
}

namespace service {

class Service {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using LogSink = std::function<void(const std::string& line)>;

    // `clock` answers the event-date check (the wall clock unless a test sets another); `log`
    // receives each line without its line break (standard error unless set).
    explicit Service(ServiceConfig config, Clock clock = {}, LogSink log = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Loads the certificate and key and binds the configured address; port 0 picks a free port.
    // On failure returns false with a message that names the file or address.
    bool bind(std::string& error);
    int port() const { return m_port; }
    const ServiceConfig& config() const { return m_config; }

    // Serves until stop() (from another thread). Returns false when it could not serve.
    bool run();
    void stop();
    bool is_running() const;

private:
    void install_routes();
    void log_line(const std::string& line) const;

    ServiceConfig m_config;
    Clock m_clock;
    LogSink m_log;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = -1;
};

}  // namespace service
