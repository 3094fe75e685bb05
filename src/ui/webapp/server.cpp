// The server: a listening socket on 127.0.0.1, one loop that holds every connection while it waits (for a
// head, for a body its head allowed, for the client to take an answer, for the last bytes before closing), a
// bounded pool of threads that make the answers, and the port range.
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/printf.h>

#include "kvbase/errors.h"
#include "ui/webapp.h"
#include "ui/webapp/reader.h"

namespace ui::webapp {

namespace {

using Steady = std::chrono::steady_clock;

// Connections past the ones held wait here until a place is free.
constexpr int BACKLOG = 1024;
// The most requests answered at once; the others wait, their connections held by the loop.
constexpr int WORKERS = 64;
// A thread with nothing to answer for this long ends, giving back what it took.
constexpr double WORKER_IDLE = 10.0;
// Descriptors kept free of connections, for the files, pipes and programs the answers open.
constexpr rlim_t FD_RESERVE = 128;
constexpr rlim_t MAX_HELD = 4096;
// Arenas of the allocator: a thread of its own each would keep what every burst of threads took.
constexpr int ARENAS = 4;
// Blocks this large and over (a body, a whole answer) are mapped on their own and given back as they are
// freed; left to the allocator's own moving limit they would stay in its heaps after a burst of bodies.
constexpr std::size_t MAPPED_BLOCK = 1024 * 1024;
// How long a client has to take an answer in; a client that never reads gives its place up then.
constexpr double WRITE_WAIT = 20.0;
// How long a closing connection still takes in what the client sends, so the answer is not lost to a reset:
// while bytes keep coming (the rest of a refused body) it waits on, up to a body's whole time.
constexpr double DRAIN_WAIT = 2.0;
constexpr std::size_t DRAIN_LIMIT = 16 * 1024 * 1024;
// How long closing waits for answers already being made: the process may end right after, and the
// page that asked for the restart or the quit must still read its answer.
constexpr double ANSWER_WAIT = 10.0;
// The loop wakes at least this often to end connections whose time is up.
constexpr int TICK_MS = 1000;

Steady::duration seconds(double s) {
    return std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(s));
}

// The requests read whose answers are not yet sent, and the bytes of the bodies held for them.
struct Answering {
    std::mutex lock;
    std::condition_variable done;
    int open = 0;
    // Every body let in counts here from its head until its answer is made: the loop adds, whoever
    // lets it go takes away.
    std::atomic<std::size_t> bodies{0};
    void begin() {
        const std::lock_guard<std::mutex> hold(lock);
        ++open;
    }
    void end() {
        const std::lock_guard<std::mutex> hold(lock);
        if (--open == 0) done.notify_all();
    }
};

// One connection and where it stands. Owned by the loop, or by the one thread answering its request.
struct Held {
    enum class Phase { Reading, Writing, Draining };
    Held(int fd, std::shared_ptr<Answering> a) : conn(fd), answering(std::move(a)) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        let_body_go();
        settle();
        ::close(conn.fd());
    }
    // The body's place under the ceiling, from its head until its answer is made: what it has sent so far.
    void hold_body(std::size_t n) {
        if (n > body_share)
            answering->bodies += n - body_share;
        else
            answering->bodies -= body_share - n;
        body_share = n;
    }
    void let_body_go() {
        if (body_share) answering->bodies -= body_share;
        body_share = 0;
    }
    // The answer owed is sent, or will never be.
    void settle() {
        if (owes) answering->end();
        owes = false;
    }

    Connection conn;
    std::shared_ptr<Answering> answering;
    Phase phase = Phase::Reading;
    std::optional<RequestHead> head;  // taken, its body still due
    bool judged = false;              // the head has had the checks that need no body
    std::optional<Response> refused;  // the answer of a request refused before its body
    bool taking = false;              // its body is being taken in
    Steady::time_point body_by;       // when the body being taken in (or dropped, closing) must be whole
    Steady::time_point body_from;     // when its taking in began
    std::uint64_t let_in = 0;         // the order in which bodies were let in under the ceiling
    bool paused = false;              // not read for now: no room under the ceiling
    Steady::time_point paused_at;
    std::size_t body_share = 0;  // what its body counts under the ceiling
    std::string out;             // the answer, sent up to out_at
    std::size_t out_at = 0;
    std::shared_ptr<const std::string> tail;  // a shared body sent after `out`, up to tail_at
    std::size_t tail_at = 0;
    bool owes = false;         // an answer was begun and is not yet sent
    bool close_after = false;  // the connection ends once `out` is sent
    bool ended = false;        // the client sent its end
    bool failed = false;       // the client has gone
    bool begun = false;        // the current wait is for a request begun at `since`
    bool kept = false;         // it has had an answer and waits, kept alive, for its next request
    bool handed = false;       // on its way to the pool
    bool done = false;         // for the loop's sweep
    Steady::time_point since = Steady::now();
    Steady::time_point deadline;
};

// Writes what the socket takes of the answer; false when the client has gone.
bool send_answer(Held& h) {
    if (!h.conn.send_some(h.out, h.out_at)) return false;
    if (h.out_at < h.out.size() || !h.tail) return true;
    return h.conn.send_some(*h.tail, h.tail_at);
}

bool answer_out(const Held& h) {
    return h.out_at == h.out.size() && (!h.tail || h.tail_at == h.tail->size());
}

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binds and closes a socket the way the server binds, for the system's own words about the port.
std::string bind_error(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::strerror(errno);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a = loopback(port);
    std::string why;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0)
        why = std::strerror(errno);
    ::close(fd);
    return why.empty() ? "the port could not be bound" : why;
}

// How many connections may be held at once: the open-files limit less what the rest of the program needs.
std::size_t held_budget() {
    rlimit l{};
    if (::getrlimit(RLIMIT_NOFILE, &l) != 0 || l.rlim_cur == RLIM_INFINITY) return MAX_HELD;
    const rlim_t room = l.rlim_cur > 2 * FD_RESERVE ? l.rlim_cur - FD_RESERVE : l.rlim_cur / 2;
    return static_cast<std::size_t>(std::clamp<rlim_t>(room, 8, MAX_HELD));
}

// One request of the connection answered; the answer's first bytes are written, the rest left to the loop.
void answer(Held& h, const std::shared_ptr<App>& app, int port) {
    RequestHead head = std::move(*h.head);
    h.head.reset();
    h.answering->begin();
    h.owes = true;
    try {
        Handler handler(app, port);
        Response r;
        bool close = !head.keep_alive || h.ended;
        h.judged = false;
        h.taking = false;
        if (h.refused) {
            r = std::move(*h.refused);
            h.refused.reset();
            // A small body that came with the head is passed over, so the connection can be used again.
            if (head.length() > 0 && head.length() <= SMALL_BODY) (void)h.conn.body(head.length());
        } else if (!head.unreadable.empty()) {
            r = handler._problem("the interface sent something this program could not read", head.unreadable,
                                 "reload the page", 400);
            close = true;
        } else if (head.request.method != "GET" && head.request.method != "POST") {
            r.status = 501;
            r.content_type = "text/plain; charset=utf-8";
            close = true;
        } else {
            head.request.read_body = [&h](std::size_t n) { return h.conn.body(n); };
            r = handler._route(head.request);
            // What answering a large body took goes back now: left in this thread's arena, the next large
            // body answered in another arena would take as much again beside it.
            if (head.length() > SMALL_BODY) ::malloc_trim(0);
        }
        h.let_body_go();
        // A body left unread hides where the next request starts.
        close = close || r.close || !h.conn.body_done();
        h.out = answer_bytes(r, close);
        h.out_at = 0;
        if (r.status != 304) h.tail = r.shared_body;
        h.tail_at = 0;
        h.close_after = close;
        if (!send_answer(h)) h.failed = true;
    } catch (...) {
        h.failed = true;
    }
}

// What the server, its loop and its pool share; the pool's threads hold it, so none reaches a freed one.
struct Shared {
    int fd = -1;
    int wake[2] = {-1, -1};
    std::atomic<int> port{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable changed;
    bool looping = false;
    bool closed = false;
    Steady::time_point stop_at{};  // under `lock`
    std::shared_ptr<Answering> answering = std::make_shared<Answering>();

    // The pool: requests to answer, and connections whose answer is made, back for the loop.
    std::mutex work_lock;
    std::condition_variable work_ready;
    std::deque<std::unique_ptr<Held>> todo;
    std::vector<std::unique_ptr<Held>> back;
    int workers = 0;
    int waiting = 0;         // workers waiting for a request
    bool loop_over = false;  // nobody takes connections back: a worker finishes its own

    ~Shared() {
        for (int f : {fd, wake[0], wake[1]})
            if (f >= 0) ::close(f);
    }
    void poke() {
        const char x = 'x';
        (void)!::write(wake[1], &x, 1);
    }
};

// After the loop has ended: the rest of the answer is written here, for at most the closing wait.
void finish_alone(std::unique_ptr<Held> h) {
    const auto deadline = Steady::now() + seconds(ANSWER_WAIT);
    while (!h->failed && !answer_out(*h) && Steady::now() < deadline) {
        pollfd p{h->conn.fd(), POLLOUT, 0};
        if (::poll(&p, 1, 100) < 0 && errno != EINTR) break;
        if (!send_answer(*h)) break;
    }
    if (answer_out(*h)) ::shutdown(h->conn.fd(), SHUT_WR);
}

void work(const std::shared_ptr<Shared>& impl, const std::shared_ptr<App>& app, int port) {
    for (;;) {
        std::unique_ptr<Held> h;
        {
            std::unique_lock<std::mutex> hold(impl->work_lock);
            ++impl->waiting;
            const auto until = Steady::now() + seconds(WORKER_IDLE);
            while (impl->todo.empty() && !impl->loop_over)
                if (impl->work_ready.wait_until(hold, until) == std::cv_status::timeout) break;
            --impl->waiting;
            if (impl->todo.empty()) {
                --impl->workers;
                return;
            }
            h = std::move(impl->todo.front());
            impl->todo.pop_front();
        }
        answer(*h, app, port);
        std::unique_lock<std::mutex> hold(impl->work_lock);
        if (impl->loop_over) {
            hold.unlock();
            finish_alone(std::move(h));
            continue;
        }
        impl->back.push_back(std::move(h));
        hold.unlock();
        impl->poke();
    }
}

}  // namespace

struct Server::Impl : Shared {};

Server::Server(int port, std::shared_ptr<App> app) : impl_(std::make_shared<Impl>()), app_(std::move(app)) {
    static std::once_flag arenas;
    std::call_once(arenas, [] {
        ::mallopt(M_ARENA_MAX, ARENAS);
        ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(MAPPED_BLOCK));
    });
    // The loop takes connections while there are any and goes back to waiting on the rest.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "the port could not be bound");
    impl_->fd = fd;
    // Address reuse only for a port left in TIME_WAIT, never a port another listener holds.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, BACKLOG) != 0) {
        const int err = errno;
        if (port == 0) throw std::system_error(err, std::generic_category(), "the port could not be bound");
        throw std::system_error(std::make_error_code(std::errc::address_in_use), bind_error(port));
    }
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::system_error(errno, std::generic_category(), "the port could not be bound");
    port_ = ntohs(a.sin_port);
    impl_->port = port_;
    if (::pipe2(impl_->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "the server could not be made");
}

Server::~Server() {
    close();
}

namespace {

// The serving loop's own view: the connections it holds and how many are out with the pool.
class Loop {
  public:
    Loop(std::shared_ptr<Shared> impl, std::shared_ptr<App> app, int port)
        : impl_(std::move(impl)), app_(std::move(app)), port_(port), budget_(held_budget()) {}

    void run() {
        for (;;) {
            const auto now = Steady::now();
            if (impl_->stop.load() && !stopping_) begin_stopping(now);
            if (stopping_ && ((held_.empty() && out_ == 0) || now >= stop_by_)) break;
            take_back(now);
            wait_and_serve();
            sweep();
            trim();
        }
        end();
    }

  private:
    void begin_stopping(Steady::time_point now) {
        stopping_ = true;
        {
            const std::lock_guard<std::mutex> hold(impl_->lock);
            stop_by_ = impl_->stop_at + seconds(ANSWER_WAIT);
        }
        if (stop_by_ < now) stop_by_ = now + seconds(ANSWER_WAIT);
        // What waits for a next request ends now; what is owed an answer gets it.
        for (auto& h : held_)
            if (h->phase == Held::Phase::Reading) h->done = true;
        sweep();
    }

    void take_back(Steady::time_point now) {
        std::vector<std::unique_ptr<Held>> back;
        {
            const std::lock_guard<std::mutex> hold(impl_->work_lock);
            back.swap(impl_->back);
        }
        for (auto& h : back) {
            --out_;
            active_ = true;
            if (h->failed) continue;
            h->phase = Held::Phase::Writing;
            h->deadline = now + seconds(WRITE_WAIT);
            Held& kept = *h;
            held_.push_back(std::move(h));
            if (answer_out(kept)) sent(kept, now);
        }
        hand_on();
    }

    // The answer is out: the connection closes, or waits for its next request (which may be here already).
    void sent(Held& h, Steady::time_point now) {
        h.settle();
        h.out = std::string();
        h.out_at = 0;
        h.tail.reset();
        h.tail_at = 0;
        if (h.close_after || stopping_) {
            ::shutdown(h.conn.fd(), SHUT_WR);
            h.phase = Held::Phase::Draining;
            h.deadline = now + seconds(DRAIN_WAIT);
            h.body_by = now + seconds(BODY_WAIT);
            return;
        }
        h.phase = Held::Phase::Reading;
        h.begun = false;
        h.kept = true;
        h.since = now;
        h.deadline = now + seconds(IDLE_WAIT);
        progress(h, now);
    }

    // A connection's bytes looked at: the request handed on once its head (and body) are here.
    void progress(Held& h, Steady::time_point now) {
        if (!h.head) h.head = h.conn.head();
        if (!h.head && (h.conn.idle() || h.begun)) return;
        if (!h.begun) {
            h.begun = true;
            h.since = now;
            h.deadline = now + seconds(HEAD_WAIT);
        }
        if (!h.head) return;
        if (!h.judged) {
            h.judged = true;
            judge(h, now);
            if (h.done) return;
        } else if (h.taking) {
            counted(h);
            // More of the body came: it may pause again, but never past its whole time nor under the floor.
            if (h.head->length() > SMALL_BODY) h.deadline = body_deadline(h, now);
        }
        if (!h.conn.body_here(*h.head) && !h.ended) return;
        // A body that came whole in one read is held to the ceiling like one still coming: answered beside
        // the others at once, bodies read in the same turn would each take their answer's room together.
        if (h.taking && h.head->length() > SMALL_BODY) {
            counted(h);
            over_ceiling(now);
            if (h.done || h.paused) return;
        }
        hand(h);
    }

    void hand(Held& h) {
        h.done = true;
        h.handed = true;
        handing_.push_back(&h);
    }

    // A body counts for what has arrived of it.
    static void counted(Held& h) { h.hold_body((h.conn.body_got()) * BODY_WEIGHT); }

    // When the body being taken in must have sent more: a pause is allowed up to READ_WAIT, the whole up to
    // BODY_WAIT, and from BODY_GRACE on what it has sent must keep up with BODY_FLOOR.
    static Steady::time_point body_deadline(const Held& h, Steady::time_point now) {
        const double floor_at = std::max(BODY_GRACE, static_cast<double>(h.conn.body_got()) / BODY_FLOOR);
        return std::min({h.body_by, now + seconds(READ_WAIT), h.body_from + seconds(floor_at)});
    }

    // A body whose time is up is answered with why, and its connection ends after the answer.
    void cut_off(Held& h, Steady::time_point now) {
        const double took = std::chrono::duration<double>(now - h.body_from).count();
        const std::size_t got = h.conn.body_got();
        std::string why;
        if (now >= h.body_by)
            why = fmt::sprintf("it was still coming after %.0f seconds", BODY_WAIT);
        else if (took >= BODY_GRACE && static_cast<double>(got) < BODY_FLOOR * took)
            why = fmt::sprintf(
                "it came in at %s a second, and the interface takes text in at %s a second "
                "or faster",
                ui::core::human_bytes(took > 0 ? static_cast<double>(got) / took : 0.0),
                ui::core::human_bytes(BODY_FLOOR));
        else
            why = fmt::sprintf("nothing more of it came for %.0f seconds", READ_WAIT);
        h.refused = Handler(app_, port_)
                        ._problem("the interface stopped waiting for that text", why, "send it again", 408);
        give_up_body(h);
    }

    // Bodies let in together that have grown past the ceiling: the one let in last gives its place up,
    // answered with the ceiling's words, until the rest fit; the one let in first is never given up. When
    // it alone is left and still does not fit (the room is with answers being made), it is not read until
    // the room is back, its clock stopped meanwhile.
    void over_ceiling(Steady::time_point now) {
        auto in_progress = [](const Held& h) { return h.taking && !h.done && !h.handed; };
        Held* first = nullptr;
        for (const auto& h : held_)
            if (in_progress(*h) && (!first || h->let_in < first->let_in)) first = h.get();
        while (impl_->answering->bodies.load() > BODIES_HELD) {
            Held* last = nullptr;
            for (const auto& h : held_)
                if (in_progress(*h) && h.get() != first && (!last || h->let_in > last->let_in))
                    last = h.get();
            if (!last) break;
            last->refused = busy();
            give_up_body(*last);
        }
        if (!first) return;
        const bool fits = impl_->answering->bodies.load() <= BODIES_HELD;
        if (!fits && !first->paused) {
            first->paused = true;
            first->paused_at = now;
        } else if (fits && first->paused) {
            // Its time limits move on by the time it waited for room.
            const auto waited = now - first->paused_at;
            first->paused = false;
            first->body_from += waited;
            first->body_by += waited;
            first->deadline = body_deadline(*first, now);
            // One that waited whole is answered now.
            if (first->conn.body_here(*first->head)) hand(*first);
        }
    }

    // A body refused part way: its bytes go, and its answer is made; the connection ends after it.
    void give_up_body(Held& h) {
        h.taking = false;
        h.paused = false;
        h.let_body_go();
        h.conn.drop();
        hand(h);
    }

    Response busy() {
        return Handler(app_, port_)
            ._problem("the interface is taking in too much at once",
                      "other texts sent to it are still being read or answered", "send it again in a moment",
                      503);
    }

    // The checks a head allows before its body: a request refused then is answered without its body; one
    // that passes has its body taken in here, so no thread waits for a client that sends slowly.
    void judge(Held& h, Steady::time_point now) {
        const RequestHead& head = *h.head;
        if (!head.unreadable.empty() || head.length() == 0 || head.request.method != "POST") return;
        try {
            Handler handler(app_, port_);
            h.refused = handler._before_body(head.request);
        } catch (...) {
            // Left to the answering thread, which judges it again and says what failed.
            h.refused.reset();
        }
        if (h.refused) return;
        // A body that would pass the ceiling beside those held is refused from its head, before any of
        // it is read: one already being taken in is never given up for a later one. A small body came
        // with its head and is let in.
        const std::size_t length = static_cast<std::size_t>(head.length());
        if (length > SMALL_BODY && h.answering->bodies.load() + length * BODY_WEIGHT > BODIES_HELD) {
            h.refused = busy();
            return;
        }
        h.conn.take_body();
        h.taking = true;
        h.let_in = ++let_in_;
        this->counted(h);
        h.body_from = now;
        h.body_by = now + seconds(BODY_WAIT);
        if (head.length() > SMALL_BODY) h.deadline = body_deadline(h, now);
        // The go-ahead goes only to a request that passed; a body already on its way needs none.
        const std::string go = h.conn.go_ahead();
        if (go.empty() || h.conn.body_here(head)) return;
        std::size_t at = 0;
        if (!h.conn.send_some(go, at) || at < go.size()) h.done = true;
    }

    void wait_and_serve() {
        const auto now = Steady::now();
        const bool room = held_.size() + out_ < budget_ || evictable();
        std::vector<pollfd> fds;
        std::vector<Held*> of;
        fds.push_back({impl_->wake[0], POLLIN, 0});
        if (!stopping_ && room) fds.push_back({impl_->fd, POLLIN, 0});
        const std::size_t first = fds.size();
        auto until = now + std::chrono::milliseconds(TICK_MS);
        for (auto& h : held_) {
            if (h->done) continue;
            const short events = h->phase == Held::Phase::Writing ? POLLOUT : h->paused ? 0 : POLLIN;
            fds.push_back({h->conn.fd(), events, 0});
            of.push_back(h.get());
            if (!h->paused) until = std::min(until, h->deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)) + 1);
        if (ready < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ready < 0) return;
        const auto after = Steady::now();
        if (fds[0].revents & POLLIN) {
            char drop[256];
            while (::read(impl_->wake[0], drop, sizeof drop) > 0) {
            }
        }
        for (std::size_t i = first; i < fds.size(); ++i) {
            Held& h = *of[i - first];
            if (fds[i].revents && !h.done) serve(h, fds[i].revents, after);
            if (h.done || h.paused || after < h.deadline) continue;
            // A larger body is answered with why; a head or a small body that did not come is only closed.
            if (h.phase == Held::Phase::Reading && h.taking && !h.handed && h.head &&
                h.head->length() > SMALL_BODY)
                cut_off(h, after);
            else
                h.done = true;
        }
        over_ceiling(after);
        if (first == 2 && (fds[1].revents & POLLIN)) accept_some(after);
        hand_on();
    }

    void serve(Held& h, short revents, Steady::time_point now) {
        active_ = true;
        switch (h.phase) {
            case Held::Phase::Reading: {
                const bool open = h.conn.take_in();
                if (!open) h.ended = true;
                progress(h, now);
                if (h.taking) over_ceiling(now);
                // Gone without a whole request: nothing to answer.
                if (!open && !h.handed) h.done = true;
                return;
            }
            case Held::Phase::Writing:
                if (!send_answer(h) || ((revents & POLLERR) && !answer_out(h))) {
                    h.done = true;
                    return;
                }
                if (answer_out(h)) sent(h, now);
                return;
            case Held::Phase::Draining: {
                char chunk[65536];
                const ssize_t got = ::recv(h.conn.fd(), chunk, sizeof chunk, MSG_DONTWAIT);
                if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
                if (got <= 0) {
                    h.done = true;
                    return;
                }
                h.out_at += static_cast<std::size_t>(got);  // the bytes dropped so far
                if (h.out_at >= DRAIN_LIMIT) h.done = true;
                h.deadline = std::min(h.body_by, now + seconds(DRAIN_WAIT));
                return;
            }
        }
    }

    // A place for one more connection when all are taken: the connection waiting longest for a request it
    // has not finished sending (an idle kept-alive one first) gives its place up. One just taken whose first
    // bytes are still on their way is no kept-alive one: it waits from when it was taken, so that a burst of
    // takes does not give each newcomer's place to the next.
    bool evictable() const {
        for (const auto& h : held_)
            if (h->phase == Held::Phase::Reading && !h->done) return true;
        return false;
    }
    bool evict() {
        Held* pick = nullptr;
        for (const auto& h : held_) {
            if (h->phase != Held::Phase::Reading || h->done) continue;
            const bool idle = h->kept && !h->begun;
            const bool pick_idle = pick && pick->kept && !pick->begun;
            if (!pick || (idle && !pick_idle) || (idle == pick_idle && h->since < pick->since))
                pick = h.get();
        }
        if (!pick) return false;
        pick->done = true;
        --live_;
        return true;
    }

    void accept_some(Steady::time_point now) {
        live_ = 0;
        for (const auto& h : held_)
            if (!h->done) ++live_;
        // A bounded number per turn, so that the connections held are served between bursts.
        for (int n = 0; n < 64; ++n) {
            if (live_ + out_ + handing_.size() >= budget_ && !evict()) return;
            const int fd = ::accept4(impl_->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                // A connection gone before it was taken, or no descriptor free for now: the next turn tries.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) evict();
                return;
            }
            int on = 1;
            // Headers and body leave in one write, but a kept-alive answer must not wait for a delayed ACK.
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            auto h = std::make_unique<Held>(fd, impl_->answering);
            h->since = now;
            h->deadline = now + seconds(IDLE_WAIT);
            Held& taken = *h;
            held_.push_back(std::move(h));
            active_ = true;
            // What came with the connection is read at once: a request already whole is never taken for
            // an idle connection and given up for the next one.
            serve(taken, POLLIN, now);
            if (!taken.done) ++live_;
        }
    }

    // The requests whose bytes are here go to the pool; a thread is started when none waits.
    void hand_on() {
        if (handing_.empty()) return;
        std::vector<std::unique_ptr<Held>> going;
        for (auto& h : held_) {
            if (!h->handed) continue;
            h->handed = false;
            h->done = false;
            going.push_back(std::move(h));
        }
        handing_.clear();
        std::erase_if(held_, [](const std::unique_ptr<Held>& h) { return !h; });
        std::unique_lock<std::mutex> hold(impl_->work_lock);
        for (auto& h : going) {
            impl_->todo.push_back(std::move(h));
            ++out_;
        }
        int wanted = static_cast<int>(impl_->todo.size()) - impl_->waiting;
        while (wanted-- > 0 && impl_->workers < WORKERS) {
            try {
                // Each worker holds the App, so a late one never reaches a freed object.
                std::thread([impl = impl_, app = app_, port = port_] { work(impl, app, port); }).detach();
                ++impl_->workers;
            } catch (const std::system_error&) {
                break;
            }
        }
        hold.unlock();
        impl_->work_ready.notify_all();
    }

    void sweep() {
        std::erase_if(held_, [](const std::unique_ptr<Held>& h) { return h->done; });
    }

    // After a burst, what the connections and answers took goes back to the system.
    void trim() {
        const auto now = Steady::now();
        if (!active_ || out_ > 0 || now - trimmed_ < std::chrono::seconds(1)) return;
        {
            const std::lock_guard<std::mutex> hold(impl_->work_lock);
            if (!impl_->todo.empty()) return;
        }
        ::malloc_trim(0);
        trimmed_ = now;
        active_ = false;
    }

    void end() {
        std::deque<std::unique_ptr<Held>> unbegun;
        std::vector<std::unique_ptr<Held>> back;
        {
            const std::lock_guard<std::mutex> hold(impl_->work_lock);
            impl_->loop_over = true;
            unbegun.swap(impl_->todo);
            back.swap(impl_->back);
        }
        impl_->work_ready.notify_all();
        held_.clear();
        for (auto& h : back) finish_alone(std::move(h));
    }

    std::shared_ptr<Shared> impl_;
    std::shared_ptr<App> app_;
    int port_;
    std::size_t budget_;
    std::vector<std::unique_ptr<Held>> held_;
    std::vector<Held*> handing_;
    std::size_t out_ = 0;   // connections with the pool
    std::size_t live_ = 0;  // held connections not yet ending
    std::uint64_t let_in_ = 0;
    bool stopping_ = false;
    Steady::time_point stop_by_{};
    bool active_ = false;
    Steady::time_point trimmed_{};
};

}  // namespace

void Server::serve_forever() {
    {
        std::lock_guard<std::mutex> hold(impl_->lock);
        if (impl_->closed || impl_->stop.load()) return;
        impl_->looping = true;
    }
    {
        const std::lock_guard<std::mutex> hold(impl_->work_lock);
        impl_->loop_over = false;
    }
    Loop(impl_, app_, port_).run();
    std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->looping = false;
    impl_->changed.notify_all();
}

void Server::shutdown() {
    {
        const std::lock_guard<std::mutex> hold(impl_->lock);
        if (!impl_->stop.exchange(true)) impl_->stop_at = Steady::now();
    }
    if (impl_->wake[1] >= 0) impl_->poke();
}

void Server::close() {
    shutdown();
    std::unique_lock<std::mutex> hold(impl_->lock);
    impl_->changed.wait(hold, [this] { return !impl_->looping; });
    if (impl_->closed) return;
    impl_->closed = true;
    // The listening socket goes now, so the port is free when close returns.
    if (impl_->fd >= 0) ::close(impl_->fd);
    impl_->fd = -1;
    const auto by = impl_->stop_at + seconds(ANSWER_WAIT);
    hold.unlock();
    Answering& a = *impl_->answering;
    std::unique_lock<std::mutex> answers(a.lock);
    a.done.wait_until(answers, by, [&a] { return a.open == 0; });
}

std::pair<std::unique_ptr<Server>, int> make_server(int port, const std::string& config) {
    auto app = std::make_shared<App>(config);
    std::string last;
    for (int p = port; p < port + PORTS_TRIED; ++p) {
        try {
            auto server = std::make_unique<Server>(p, app);
            // Port 0 is the system's choice: the answer is the port bound, which the page's address names.
            const int bound = server->port();
            return {std::move(server), bound};
        } catch (const std::system_error& e) {
            last = bind_error(p);
            if (last == "the port could not be bound") last = e.what();
        }
    }
    throw kvbase::errors::KVError(
        "the interface could not open a port",
        fmt::sprintf("tried %d to %d and every one was busy (%s)", port, port + PORTS_TRIED - 1, last),
        "close the other copy of this program, or start it with --port <number>");
}

}  // namespace ui::webapp
