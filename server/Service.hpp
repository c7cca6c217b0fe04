// The game web service over HTTPS: the card draw, the event-date check, the data pack, health and
// metrics. A few serving threads each run an event loop that does the TLS handshakes, reads every
// request whole under one deadline and answers it, so a slow or silent client costs a socket and
// some memory but never a thread.
#pragma once

#include "ServiceConfig.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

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
    int port() const;
    // The configuration requests are answered with now.
    ServiceConfig config() const;

    // Serves until stop() (from another thread) has let the requests in flight finish. Returns
    // false when it could not serve.
    bool run();
    // Stops accepting, closes idle connections and lets each request in flight finish within
    // limits.stop_timeout_ms; /health answers "stopping" meanwhile.
    void stop();
    bool is_running() const;

    // Takes a new configuration and certificate for the requests that follow, keeping every open
    // connection. Fails, keeping the running ones, when the certificate cannot be loaded. The
    // listening address and the number of threads stay until a restart; `message` then says so
    // (on failure it says why).
    bool reload(ServiceConfig next, std::string& message);

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

}  // namespace service
