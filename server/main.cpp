// encore-service: the game web service. Reads its configuration, lets flags override the
// address, port, certificate and data pack, and serves until SIGINT or SIGTERM, which let the
// requests in flight finish. SIGHUP reads the configuration and the certificate again.
#include "Service.hpp"
#include "ServiceConfig.hpp"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <thread>

#ifndef ENCORE_SERVICE_DEFAULT_CONFIG
#define ENCORE_SERVICE_DEFAULT_CONFIG "service.json"
#endif

namespace {

constexpr const char* kUsage =
    "usage: encore-service [--config FILE] [--bind ADDR] [--port N] [--cert FILE] [--key FILE] [--pack FILE]\n"
    "  --config FILE  configuration (default " ENCORE_SERVICE_DEFAULT_CONFIG ")\n"
    "  --bind ADDR    address to listen on (default from the configuration, normally 127.0.0.1)\n"
    "  --port N       port to listen on; 0 picks a free one\n"
    "  --cert FILE    PEM certificate (chain) of the service\n"
    "  --key FILE     PEM private key of the certificate\n"
    "  --pack FILE    data pack served at the configured path\n";

struct Flags {
    std::string config = ENCORE_SERVICE_DEFAULT_CONFIG;
    std::string bind, port, cert, key, pack;
    bool has_port = false;
};

bool parse_port(const std::string& text, int& out)
{
    if (text.empty() || text.size() > 5) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 65535) return false;
    out = v;
    return true;
}

// Returns 0 to go on, otherwise the exit code.
int parse_flags(int argc, char** argv, Flags& f)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        }
        std::string name(arg), value;
        bool has_value = false;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = std::string(arg.substr(0, eq));
            value = std::string(arg.substr(eq + 1));
            has_value = true;
        }
        std::string* target = nullptr;
        if (name == "--config") target = &f.config;
        else if (name == "--bind") target = &f.bind;
        else if (name == "--port") target = &f.port, f.has_port = true;
        else if (name == "--cert") target = &f.cert;
        else if (name == "--key") target = &f.key;
        else if (name == "--pack") target = &f.pack;
        if (!target) {
            std::fprintf(stderr, "encore-service: unknown argument \"%.100s\"\n%s", argv[i], kUsage);
            return 2;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "encore-service: %s needs a value\n", name.c_str());
                return 2;
            }
            value = argv[++i];
        }
        if (value.empty()) {
            std::fprintf(stderr, "encore-service: %s needs a value\n", name.c_str());
            return 2;
        }
        *target = value;
    }
    return 0;
}

// The configuration file with the flags applied over it.
std::optional<service::ServiceConfig> read_config(const Flags& flags, std::string& error)
{
    auto config = service::load_config(flags.config, error);
    if (!config) return config;
    if (!flags.bind.empty()) config->bind_address = flags.bind;
    if (flags.has_port && !parse_port(flags.port, config->port)) {
        error = "--port must be a number from 0 to 65535";
        return std::nullopt;
    }
    if (!flags.cert.empty()) config->cert_file = flags.cert;
    if (!flags.key.empty()) config->key_file = flags.key;
    if (!flags.pack.empty()) config->pack_file = flags.pack;
    return config;
}

void describe(const char* what, const std::string& file, const service::ServiceConfig& config)
{
    std::fprintf(stderr, "encore-service: %s %s; minimum game version [%lld, %lld, %lld]; event %s%s\n", what,
                 file.c_str(), config.minimum_version[0], config.minimum_version[1], config.minimum_version[2],
                 config.event_end ? "ends " : "none",
                 config.event_end ? service::format_utc_time(*config.event_end).c_str() : "");
    std::fprintf(stderr, "encore-service: data pack %s at %s\n",
                 config.pack_file.empty() ? "(none)" : config.pack_file.c_str(), config.pack_url_path.c_str());
}

void reload(service::Service& svc, const Flags& flags)
{
    std::string error;
    auto next = read_config(flags, error);
    if (!next) {
        std::fprintf(stderr, "encore-service: reload refused, the running configuration stays: %s\n", error.c_str());
        return;
    }
    std::string message;
    if (!svc.reload(*next, message)) {
        std::fprintf(stderr, "encore-service: reload refused, the running configuration stays: %s\n", message.c_str());
        return;
    }
    describe("reloaded", flags.config, *next);
    if (!message.empty()) std::fprintf(stderr, "encore-service: %s\n", message.c_str());
}

// Each open connection holds a descriptor: take as many as the system allows this process.
void raise_descriptor_limit()
{
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Flags flags;
    if (int rc = parse_flags(argc, argv, flags); rc != 0) return rc < 0 ? 0 : rc;

    std::string error;
    auto config = read_config(flags, error);
    if (!config) {
        const bool bad_flag = error.starts_with("--");
        std::fprintf(stderr, "encore-service: %s\n", error.c_str());
        return bad_flag ? 2 : 1;
    }
    raise_descriptor_limit();

    // Writes to a client that went away must fail the write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT, SIGTERM and SIGHUP are taken by one thread that stops or reloads the server in an
    // orderly way; every other thread (which inherits the mask) leaves them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    service::Service svc(*config);
    if (!svc.bind(error)) {
        std::fprintf(stderr, "encore-service: %s\n", error.c_str());
        return 1;
    }

    describe("configuration", flags.config, *config);
    std::printf("listening on %s:%d\n", config->bind_address.c_str(), svc.port());
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::thread stopper([&] {
        const timespec wait_step{0, 200'000'000};
        while (!finished) {
            const int sig = sigtimedwait(&signals, nullptr, &wait_step);
            if (sig == SIGINT || sig == SIGTERM) {
                std::fprintf(stderr,
                             "encore-service: stopping (%s): no new connections, finishing the requests in flight\n",
                             sig == SIGINT ? "SIGINT" : "SIGTERM");
                svc.stop();
                return;
            }
            if (sig == SIGHUP) reload(svc, flags);
        }
    });

    const bool served = svc.run();
    finished = true;  // run() also ends on its own failure
    stopper.join();
    if (!served) {
        std::fprintf(stderr, "encore-service: the server stopped with an error\n");
        return 1;
    }
    return 0;
}
