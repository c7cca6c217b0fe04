// An HTTP(S) request facility: one request at a time, run on a background thread, its completion
// delivered on the main thread through the task queue. Also downloads a body straight into a file
// with byte counts that the main thread can read while the download runs.
#pragma once

#include "engine/Signal.hpp"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

class TaskQueue;

// True for an http:// or https:// address with a host part and no blanks, control characters or
// bytes outside printable ASCII (anything else must be percent-encoded). Bounded in length.
bool is_web_url(std::string_view url);
// The same, for https:// only.
bool is_https_url(std::string_view url);

// Client result of a request. The values are shown to players in error lines, so they never change.
enum HttpClientResult : int {
    COMPLETED = 0,  // a response arrived; look at the status code
    CANT_CONNECT = 1,
    CANT_RESOLVE = 2,
    CONNECTION_ERROR = 3,     // the connection broke or the server sent no valid answer
    TLS_HANDSHAKE_ERROR = 4,  // includes a certificate or host name that does not verify
    TIMEOUT = 5,
    BODY_SIZE_LIMIT_EXCEEDED = 6,
    DOWNLOAD_FILE_CANT_OPEN = 7,
    DOWNLOAD_FILE_WRITE_ERROR = 8,
    REDIRECT_LIMIT_REACHED = 9,
    CANCELLED = 10,
    REQUEST_FAILED = 11,  // anything else, such as a redirect to an address that is not http(s)
};

struct HttpSettings {
    // PEM file of the certificate authorities to trust; empty means the system's default store.
    std::string ca_bundle;
    long connect_timeout_ms = 10000;
    // Whole-request limit for request(); for download_to_file() the longest time without a byte.
    long transfer_timeout_ms = 30000;
    std::size_t max_body_bytes = 4u * 1024 * 1024;
    std::int64_t max_download_bytes = std::int64_t{1} << 30;
    // Only https:// addresses are requested, and redirects are followed only to https://: for
    // bytes the game trusts, such as a pack that overrides its packaged files. Without it a
    // redirect is still never followed from https:// to http://.
    bool https_only = false;
};

struct HttpResult {
    int result = REQUEST_FAILED;       // an HttpClientResult
    int status = 0;                    // HTTP status code of the final response, 0 when none arrived
    std::vector<std::string> headers;  // "Name: value" lines of the final response
    std::string body;                  // empty for downloads into a file
};

class HttpRequest {
public:
    enum Method { GET, POST, PUT, HEAD };

    // `queue` is the main thread's queue and must outlive the facility.
    HttpRequest(TaskQueue& queue, HttpSettings settings);
    // Stops a running request and waits for its thread; its completion is never emitted.
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Starts a request. Returns OK, ERR_BUSY while another request runs (nothing changes), or
    // ERR_INVALID_PARAMETER for an address that is not http(s) (not https with https_only) or a
    // header with a line break, or ERR_UNAVAILABLE when the network library cannot be loaded.
    int request(const std::string& url, const std::vector<std::string>& headers, Method method = GET,
                std::string body = {});
    // POST of the JSON text of `data` with the one extra header "Content-Type: application/json".
    int post_json(const std::string& url, const nlohmann::json& data);
    // GET whose body is written as it arrives into a temporary file beside `file_path`
    // ("<file_path>.encore-tmp", made anew), which is renamed over `file_path` only when a 200
    // response arrived whole: as long as it announced, flushed to disk. Any other outcome (a
    // failure, a cancel, another status, a body cut short, which reports CONNECTION_ERROR) removes
    // the temporary file and leaves `file_path` as it was.
    int download_to_file(const std::string& url, const std::string& file_path);

    // Stops the running request; its completion then reports CANCELLED (or what it had already
    // reached). The facility is free for a new request at once.
    void cancel();
    // True from a successful start until the completion is emitted (or cancel()).
    bool busy() const { return m_busy; }

    // Body bytes received so far by the current or last request.
    std::int64_t downloaded_bytes() const { return m_downloaded.load(); }
    // Announced body size (Content-Length) of the current or last response, -1 when unknown.
    std::int64_t body_size() const { return m_body_size.load(); }

    const HttpSettings& settings() const { return m_settings; }

    Signal<const HttpResult&> request_completed;

private:
    struct Job;
    int start(Job job);
    void run(Job job, std::uint64_t generation);
    void stop_worker();
    bool open_client();

    TaskQueue& m_queue;
    HttpSettings m_settings;
    // CURLM*, made by the first request; lives as long as the facility so cancel() can wake it.
    void* m_multi = nullptr;
    std::thread m_worker;
    bool m_busy = false;
    std::uint64_t m_generation = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::int64_t> m_downloaded{0};
    std::atomic<std::int64_t> m_body_size{-1};
    // Completions posted to the queue check this, so one that outlives the facility is dropped.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};

}  // namespace engine
