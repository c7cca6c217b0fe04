/*
 * Runs one HTTP transfer at a time on a worker thread through libcurl. start() checks a job on the
 * main thread and moves it, with a copy of the settings, into run(), whose curl callbacks gather
 * body and headers in a Transfer on the worker's stack. The cancel flag and byte counts are
 * atomics shared by both threads, while the busy flag and generation belong to the main thread.
 * The result returns as a queued task, dropped when the facility is gone or a later request has
 * begun. Each worker is joined before the next starts, because they share one multi handle.
 */
#include "engine/Http.hpp"

#include "engine/AtomicFile.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/SharedLibrary.hpp"
#include "engine/TaskQueue.hpp"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef _WIN32
#include <csignal>
#include <pthread.h>
#endif

namespace engine {

namespace {

constexpr std::size_t kMaxUrlLength = 8192;
constexpr std::size_t kMaxRequestHeaders = 64;
constexpr std::size_t kMaxResponseHeaders = 256;
// A long, because curl_easy_setopt() is variadic: an int would not be converted to the type this
// option reads.
constexpr long kMaxRedirects = 5;
// How long the worker sleeps in one poll when nothing happens; cancel() wakes it earlier.
constexpr int kPollMs = 250;

// libcurl is opened on the first request, not linked: linked, it and the TLS, Kerberos, LDAP and
// SSH libraries it brings would be loaded before the first frame, which needs none of them.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The few libcurl functions the requests use.
struct Curl {
    // Calls go through these pointers, so each type must match the library's own declaration; a C
    // symbol looked up by name carries no signature to check.
    CURLcode (*global_init)(long flags) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
    CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int* running) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int* left) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned, int timeout_ms, int* ready) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};

// The loaded and initialised library, or null (after a console line) when it cannot be loaded.
// Loaded once; every facility shares it.
const Curl* curl()
{
    // The initialiser of a static local runs once even if two threads arrive together. A failure
    // is kept as well: later calls get null without another attempt.
    static const Curl* loaded = []() -> const Curl* {
        // Static, like the table below, because the returned pointer and the functions it leads to
        // are used long after this lambda ends.
        static SharedLibrary lib(kCurlLibrary, "downloads and the game web service");
        static Curl c;
        // Every function is looked up, so a console line names each one an old library lacks.
        lib.bind(c.global_init, "curl_global_init");
        lib.bind(c.multi_init, "curl_multi_init");
        lib.bind(c.multi_cleanup, "curl_multi_cleanup");
        lib.bind(c.multi_wakeup, "curl_multi_wakeup");
        lib.bind(c.multi_add_handle, "curl_multi_add_handle");
        lib.bind(c.multi_remove_handle, "curl_multi_remove_handle");
        lib.bind(c.multi_perform, "curl_multi_perform");
        lib.bind(c.multi_info_read, "curl_multi_info_read");
        lib.bind(c.multi_poll, "curl_multi_poll");
        lib.bind(c.easy_init, "curl_easy_init");
        lib.bind(c.easy_cleanup, "curl_easy_cleanup");
        lib.bind(c.easy_setopt, "curl_easy_setopt");
        lib.bind(c.easy_getinfo, "curl_easy_getinfo");
        lib.bind(c.slist_append, "curl_slist_append");
        lib.bind(c.slist_free_all, "curl_slist_free_all");
        // One unbound function rejects the whole library, so code holding a non-null table calls
        // any entry without testing it.
        if (!lib.all_bound()) return nullptr;
        if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            print_error("HttpRequest: the network library would not start");
            return nullptr;
        }
        return &c;
    }();
    return loaded;
}

// Only `text` is lowered, so `prefix` must be given in lower case; "HTTP/" as a prefix would match
// nothing.
bool starts_with_nocase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// A short, printable form of outside text for console lines.
std::string printable(std::string_view text)
{
    std::string out;
    for (char c : text.substr(0, 120)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u >= 0x7f) ? '?' : c;
    }
    if (text.size() > 120) out += "...";
    return out;
}

bool valid_header_line(const std::string& h)
{
    // The length 3 is given outright because a plain C string would end at its NUL, and the search
    // would then miss NUL bytes. A line break would let one entry carry a second header line.
    return !h.empty() && h.size() <= 8192 && h.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// CURLE_WRITE_ERROR is sorted out in run() before this is called, since curl uses that one code
// for every refusal by on_body() or on_header().
int map_curl_code(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return COMPLETED;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return CANT_RESOLVE;
    case CURLE_COULDNT_CONNECT: return CANT_CONNECT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED: return TLS_HANDSHAKE_ERROR;
    // The connect limit, the whole-request limit and a stalled download all arrive as this code.
    case CURLE_OPERATION_TIMEDOUT: return TIMEOUT;
    case CURLE_TOO_MANY_REDIRECTS: return REDIRECT_LIMIT_REACHED;
    // Comes from curl's own check of the size against the limit set in run(); on_body() counts the
    // bytes itself for bodies that announce no size.
    case CURLE_FILESIZE_EXCEEDED: return BODY_SIZE_LIMIT_EXCEEDED;
    case CURLE_ABORTED_BY_CALLBACK: return CANCELLED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING: return CONNECTION_ERROR;
    // Also takes a redirect to a scheme that is not allowed, and the CURLE_FAILED_INIT that run()
    // sets when the multi handle fails.
    default: return REQUEST_FAILED;
    }
}

}  // namespace

bool is_web_url(std::string_view url)
{
    if (url.size() > kMaxUrlLength) return false;
    std::size_t host_at;
    if (starts_with_nocase(url, "https://")) host_at = 8;
    else if (starts_with_nocase(url, "http://")) host_at = 7;
    else return false;
    if (host_at >= url.size() || url[host_at] == '/' || url[host_at] == '?' || url[host_at] == '#') return false;
    return std::all_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f;
    });
}

bool is_https_url(std::string_view url) { return is_web_url(url) && starts_with_nocase(url, "https://"); }

// One request, moved whole into the worker thread, with its own copy of the settings. `alive` is
// weak, so it expires with the facility instead of prolonging the token's life.
struct HttpRequest::Job {
    std::string url;
    std::vector<std::string> headers;
    Method method = GET;
    std::string body;
    bool to_file = false;
    std::string file_path;
    HttpSettings settings;
    std::weak_ptr<char> alive;
};

namespace {

// What the curl callbacks of one transfer work on; lives on the worker's stack.
struct Transfer {
    // run() fills the first three members by position, so their order matters. They point at the
    // facility's atomics, which outlive the transfer because the destructor joins the worker.
    std::atomic<bool>* cancel;
    std::atomic<std::int64_t>* downloaded;
    std::atomic<std::int64_t>* body_size;
    CURL* easy = nullptr;
    std::FILE* file = nullptr;
    std::int64_t cap = 0;
    std::string body;
    std::vector<std::string> headers;
    long status = 0;  // of the response whose headers are arriving
    // These three record why a callback stopped the transfer. curl reports the same write error
    // for each, and run() reads them to choose the result.
    bool over_cap = false;
    bool write_failed = false;
    bool refused_redirect = false;
};

// True when a redirect from the address being requested to `location` would leave https for
// plain http. A relative location keeps the scheme.
bool is_downgrade(CURL* easy, std::string_view location)
{
    while (!location.empty() && (location.front() == ' ' || location.front() == '\t')) location.remove_prefix(1);
    // The colon matters: "https:" fails here at its fifth character, and "//host/path" names no
    // scheme and so keeps the current one.
    if (!starts_with_nocase(location, "http:")) return false;
    // Points into the curl handle, so it is not freed here. While headers arrive it names the
    // address that sent them.
    char* current = nullptr;
    curl()->easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
    return current && starts_with_nocase(current, "https:");
}

// curl takes any return value other than the size it offered as a failure, so a 0 for a non-empty
// chunk ends the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Here 0 equals the size offered, so an empty chunk is accepted.
    if (n == 0) return 0;
    if (t.cancel->load()) return 0;
    const std::int64_t so_far = t.downloaded->load();
    // Checked before anything is stored, so a chunk that crosses the cap is refused whole: with a
    // cap of 100 and 90 received, 10 more pass and 11 stop the transfer.
    if (so_far + static_cast<std::int64_t>(n) > t.cap) {
        t.over_cap = true;
        return 0;
    }
    if (t.file) {
        if (std::fwrite(data, 1, n, t.file) != n) {
            t.write_failed = true;
            return 0;
        }
    } else {
        t.body.append(data, n);
    }
    // Counted only once the bytes are taken. Separate load and store are enough, as the worker is
    // the sole writer during a transfer; start() resets the count before the thread exists.
    t.downloaded->store(so_far + static_cast<std::int64_t>(n));
    return n;
}

// curl passes one complete header line per call, without a terminating NUL, hence the view with an
// explicit length.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (starts_with_nocase(line, "http/")) {
        // A new response (after a redirect or an interim 1xx): only the last one is reported.
        t.headers.clear();
        // Back to unknown: a size left from a redirect would make run() judge the final body by
        // the wrong length.
        t.body_size->store(-1);
        t.status = 0;
        if (std::size_t blank = line.find(' '); blank != std::string_view::npos) {
            // "HTTP/1.1 302 Found" has its first blank at 8, so this takes "302". Text that is not
            // a number leaves the status at 0.
            std::string_view code = line.substr(blank + 1, 3);
            std::from_chars(code.data(), code.data() + code.size(), t.status);
        }
        return n;
    }
    if (line.empty()) return n;
    // curl checks the scheme of each redirect against the allowed ones, which for a request begun
    // over http must include https; this catches a later step of such a chain going back to http.
    if (t.status >= 300 && t.status < 400 && starts_with_nocase(line, "location:") &&
        is_downgrade(t.easy, line.substr(9))) {
        print_error("HttpRequest: refused a redirect from https:// to http://: " + printable(line.substr(9)));
        t.refused_redirect = true;
        return 0;
    }
    if (starts_with_nocase(line, "content-length:")) {
        std::string_view value = line.substr(15);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        // Stays -1, meaning unknown, when the value is not a number or does not fit 64 bits.
        std::int64_t length = -1;
        auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (err == std::errc() && length >= 0) t.body_size->store(length);
    }
    // Lines beyond the limit are dropped without failing the transfer; the redirect and length
    // checks above still see them.
    if (t.headers.size() < kMaxResponseHeaders) t.headers.emplace_back(line);
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which map_curl_code()
    // turns into CANCELLED.
    return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

}  // namespace

HttpRequest::HttpRequest(TaskQueue& queue, HttpSettings settings) : m_queue(queue), m_settings(std::move(settings)) {}

HttpRequest::~HttpRequest()
{
    // The worker uses the multi handle, so it is joined before the handle is freed. Where m_multi
    // is set, curl() has already succeeded.
    stop_worker();
    if (m_multi) curl()->multi_cleanup(static_cast<CURLM*>(m_multi));
}

void HttpRequest::stop_worker()
{
    if (!m_worker.joinable()) return;
    // Raised before the wake-up: the other way round, the worker could wake, see no cancel and
    // sleep for another kPollMs.
    m_cancel = true;
    if (m_multi) curl()->multi_wakeup(static_cast<CURLM*>(m_multi));
    // Blocks until run() returns, so by then its completion is queued and nothing else uses the
    // multi handle.
    m_worker.join();
}

bool HttpRequest::open_client()
{
    if (m_multi) return true;
    const Curl* api = curl();
    if (!api) return false;
    m_multi = api->multi_init();
    if (!m_multi) print_error("HttpRequest: could not create the network client (out of memory?)");
    return m_multi != nullptr;
}

void HttpRequest::cancel()
{
    if (!m_busy) return;
    stop_worker();
    // Cleared here because the completion is still in the queue. It is emitted if nothing else
    // starts first, and dropped by the generation test if a new request does.
    m_busy = false;
}

int HttpRequest::request(const std::string& url, const std::vector<std::string>& headers, Method method,
                         std::string body)
{
    Job job;
    job.url = url;
    job.headers = headers;
    job.method = method;
    job.body = std::move(body);
    return start(std::move(job));
}

int HttpRequest::post_json(const std::string& url, const nlohmann::json& data)
{
    // `replace` puts U+FFFD in place of invalid UTF-8; the default handler would throw instead.
    return request(url, {"Content-Type: application/json"}, POST,
                   data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

int HttpRequest::download_to_file(const std::string& url, const std::string& file_path)
{
    Job job;
    job.url = url;
    job.to_file = true;
    job.file_path = file_path;
    return start(std::move(job));
}

int HttpRequest::start(Job job)
{
    // The checks come before the counters are reset, so a refused call leaves the byte counts of
    // the last request readable.
    if (m_busy) return ERR_BUSY;
    if (!is_web_url(job.url)) {
        print_error("HttpRequest: refused address (only http:// and https:// are requested): " + printable(job.url));
        return ERR_INVALID_PARAMETER;
    }
    if (m_settings.https_only && !is_https_url(job.url)) {
        print_error("HttpRequest: refused address (only https:// is requested here): " + printable(job.url));
        return ERR_INVALID_PARAMETER;
    }
    if (job.headers.size() > kMaxRequestHeaders ||
        !std::all_of(job.headers.begin(), job.headers.end(), valid_header_line)) {
        print_error("HttpRequest: refused request headers (empty, too many, or holding a line break)");
        return ERR_INVALID_PARAMETER;
    }
    if ((job.method == GET || job.method == HEAD) && !job.body.empty()) {
        print_error("HttpRequest: a GET or HEAD request carries no body");
        return ERR_INVALID_PARAMETER;
    }
    if (job.to_file && job.file_path.empty()) return ERR_INVALID_PARAMETER;
    // The network library is loaded here, on the first request, and the client made once.
    if (!open_client()) return ERR_UNAVAILABLE;

    // The previous worker has already posted its completion; it only has to be reaped.
    if (m_worker.joinable()) m_worker.join();
    // Reset only after the join, since the old worker's Transfer points at these same atomics.
    m_cancel = false;
    m_downloaded = 0;
    m_body_size = -1;
    job.settings = m_settings;
    job.alive = m_alive;
    // Outdates a completion still queued from a cancelled request, which would otherwise clear
    // m_busy under the new one.
    ++m_generation;
    try {
        m_worker = std::thread(&HttpRequest::run, this, std::move(job), m_generation);
    } catch (const std::system_error&) {
        print_error("HttpRequest: could not start the request thread");
        // m_busy is not set yet, so the facility stays free for another try.
        return ERR_CANT_CREATE;
    }
    // Setting this after the thread starts is no race: the completion that clears it is a task for
    // this same main thread.
    m_busy = true;
    return OK;
}

// Worker thread: prepares the temporary file, drives the transfer until it ends or is cancelled,
// settles the file and posts the result. Each return follows a call of finish(), without which
// m_busy would stay true.
void HttpRequest::run(Job job, std::uint64_t generation)
{
#ifndef _WIN32
    // A peer closing the socket must not kill the process with SIGPIPE.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    // Changes the mask of this thread, and of threads started from it, but not of the rest of the
    // program.
    pthread_sigmask(SIG_BLOCK, &block, nullptr);
#endif
    const Curl& api = *curl();
    HttpResult res;
    Transfer t{&m_cancel, &m_downloaded, &m_body_size};
    t.cap = job.to_file ? job.settings.max_download_bytes : static_cast<std::int64_t>(job.settings.max_body_bytes);

    auto finish = [&] {
        // The task tests its copy of the weak token before touching a member, as `this` may dangle
        // by then. `res` is moved into it, so finish() can serve only once per run.
        m_queue.post([this, alive = job.alive, generation, res = std::move(res)] {
            // Runs on the main thread, where the facility is destroyed, so the check cannot race.
            if (alive.expired() || generation != m_generation) return;
            // Cleared before the signal, so a handler can start the next request from inside it.
            m_busy = false;
            request_completed.emit(res);
        });
    };

    // The body goes to a file of its own beside the target, made anew (never written through a
    // link or a leftover), and takes the target's place only once it is whole.
    const std::string temp_path = job.file_path + kReplaceTempSuffix;
    if (job.to_file) {
        // Only a file (or a link, which the rename replaces) is replaced, never a device or a pipe.
        struct stat st {};
        // lstat() looks at a link itself, not its target. A failed call, as for a name that does
        // not exist yet, passes.
        if (::lstat(job.file_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            print_error("HttpRequest: not downloading over " + printable(job.file_path) + ", which is not a file");
            res.result = DOWNLOAD_FILE_CANT_OPEN;
            finish();
            return;
        }
        ::unlink(temp_path.c_str());
        // With O_EXCL the open fails if the name has reappeared since the unlink, instead of
        // writing into that file.
        const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        t.file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!t.file) {
            // fdopen() failed, so the descriptor is still ours to close; after a success fclose()
            // closes it.
            if (fd >= 0) ::close(fd);
            ::unlink(temp_path.c_str());
            res.result = DOWNLOAD_FILE_CANT_OPEN;
            finish();
            return;
        }
    }

    CURL* easy = api.easy_init();
    curl_slist* header_list = nullptr;
    bool has_expect = false;
    for (const auto& h : job.headers) {
        has_expect = has_expect || starts_with_nocase(h, "expect:");
        header_list = api.slist_append(header_list, h.c_str());
    }
    // "Expect:" with no value removes curl's own Expect: 100-continue; it is not sent.
    if ((job.method == POST || job.method == PUT) && !has_expect)
        header_list = api.slist_append(header_list, "Expect:");

    if (!easy) {
        res.result = REQUEST_FAILED;
    } else {
        api.easy_setopt(easy, CURLOPT_URL, job.url.c_str());
        // Keeps curl from using signals for its time-outs, which does not work in a program with
        // several threads.
        api.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        t.easy = easy;
        // Once on https, a redirect never goes back to plain http.
        const bool https_only = job.settings.https_only || starts_with_nocase(job.url, "https://");
        api.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, job.settings.https_only ? "https" : "http,https");
        api.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https_only ? "https" : "http,https");
        api.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        api.easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        api.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        api.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Sets the oldest version accepted; newer ones can still be negotiated.
        api.easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!job.settings.ca_bundle.empty()) {
            // Trust exactly this bundle, not the system folder of certificates as well.
            api.easy_setopt(easy, CURLOPT_CAINFO, job.settings.ca_bundle.c_str());
            api.easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
        // Held at 1 or more because curl gives 0 a meaning of its own: its built-in limit here, no
        // limit at all for the whole request below.
        api.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, job.settings.connect_timeout_ms));
        if (job.to_file) {
            // A big download may take long; it fails when it stalls for the transfer time-out.
            api.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            // This option counts whole seconds, so the value is rounded up: 1500 ms gives 2499 /
            // 1000 = 2.
            api.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                            std::max(1L, (job.settings.transfer_timeout_ms + 999) / 1000));
        } else {
            api.easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, job.settings.transfer_timeout_ms));
        }
        // curl reads 0 as no limit, so a cap of 0 is left to on_body(), which refuses the first
        // byte.
        if (t.cap > 0) api.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
        api.easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
        api.easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
        api.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        api.easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
        api.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        // curl calls the progress callback only while this option is off.
        api.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        api.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
        api.easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
        switch (job.method) {
        case GET: api.easy_setopt(easy, CURLOPT_HTTPGET, 1L); break;
        case HEAD: api.easy_setopt(easy, CURLOPT_NOBODY, 1L); break;
        // Replaces just the method name; the body is then set up exactly as for POST.
        case PUT: api.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT"); [[fallthrough]];
        case POST:
            // curl keeps this pointer without copying, so `job` must outlive the transfer. The
            // explicit size lets the body hold NUL bytes.
            api.easy_setopt(easy, CURLOPT_POSTFIELDS, job.body.c_str());
            api.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
            break;
        }

        auto* multi = static_cast<CURLM*>(m_multi);
        api.multi_add_handle(multi, easy);
        bool done = false;
        CURLcode code = CURLE_OK;
        while (!done && !m_cancel.load()) {
            int running = 0;
            if (api.multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                done = true;
                break;
            }
            int left = 0;
            while (CURLMsg* msg = api.multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    // Copied at once, because the message is no longer valid after the handle is
                    // removed.
                    code = msg->data.result;
                    done = true;
                }
            }
            if (done || m_cancel.load()) break;
            // Sleeps until a socket is ready, the time runs out or stop_worker() wakes it. A
            // wake-up sent just before this call still counts: the poll then returns at once.
            api.multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        }

        // A transfer that ended before the cancel was noticed keeps its own result.
        if (!done) {
            res.result = CANCELLED;
        } else if (code == CURLE_WRITE_ERROR) {
            // The recorded causes come first; a write error with none of them and the cancel flag
            // up means on_body() stopped for the cancel.
            res.result = t.over_cap  ? BODY_SIZE_LIMIT_EXCEEDED
                : t.write_failed     ? DOWNLOAD_FILE_WRITE_ERROR
                : t.refused_redirect ? REQUEST_FAILED
                : m_cancel.load()    ? CANCELLED
                                     : REQUEST_FAILED;
        } else {
            res.result = map_curl_code(code);
        }
        // curl writes a long through this pointer, so the int field cannot be passed directly.
        long status = 0;
        api.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        res.status = static_cast<int>(status);
        // The handle must leave the multi handle before it is freed; the multi handle stays for
        // the next request.
        api.multi_remove_handle(multi, easy);
        api.easy_cleanup(easy);
    }
    // Freed only now, as curl reads the list during the transfer without copying it. A null list
    // is accepted.
    api.slist_free_all(header_list);

    if (t.file) {
        // The contents reach the disk before the rename, so a crash cannot leave the target's name
        // on a half-written file. fclose() runs even when the flush failed.
        const bool flushed = std::fflush(t.file) == 0 && ::fsync(::fileno(t.file)) == 0;
        const bool closed = std::fclose(t.file) == 0;
        if (res.result == COMPLETED && !(flushed && closed)) res.result = DOWNLOAD_FILE_WRITE_ERROR;
        // A body shorter than announced is cut off, whatever the transfer said.
        const std::int64_t announced = m_body_size.load();
        // With 1000 bytes announced and 400 received this reports CONNECTION_ERROR; an unknown
        // size (-1) skips the test.
        if (res.result == COMPLETED && announced >= 0 && m_downloaded.load() != announced)
            res.result = CONNECTION_ERROR;
        bool placed = false;
        // Another status, such as 404, stays COMPLETED but places no file, so callers must check
        // the status too.
        if (res.result == COMPLETED && res.status == 200) {
            // rename() swaps the target in one step: a reader finds the old file or the whole new
            // one.
            placed = ::rename(temp_path.c_str(), job.file_path.c_str()) == 0;
            if (placed) flush_folder_of(job.file_path);
            else res.result = DOWNLOAD_FILE_WRITE_ERROR;
        }
        if (!placed) ::unlink(temp_path.c_str());
    }
    res.headers = std::move(t.headers);
    // A partial body is held back, whereas headers and status are handed on even after a failure.
    if (res.result == COMPLETED) res.body = std::move(t.body);
    // Comes last because finish() moves `res` away.
    finish();
}

}  // namespace engine
