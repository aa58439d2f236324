// The signals suite: the real program in a pseudo-terminal, hit at random moments by every
// catchable signal whose default action ends a process (real-time ones included), by the
// interrupts, the job-control stops and the broken pipe, by storms of window-size changes during
// the run and while the failure box waits, with output the terminal stopped reading, and in its
// first milliseconds. After every run the terminal must be handed back as found, the exit status
// be the documented one, and every picture keep its old name or carry its new one.
// FOTOREN_SEEDS sets the number of seeds.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/handed_back.h"
#include "e2e/pictures.h"
#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using e2e::Result;
using e2e::Session;

constexpr int kSeedsInTheSuite = 40;
constexpr const char* kFailureReport =
    "\r\nError BASE/1110  Argument error: SUBSTR\r\nCalled from SUBSTR(0)  \r\nCalled from MAIN(59)  ";
constexpr const char* kCancelled = "\r\nCancelled at: ";
constexpr const char* kCancelledInTheBox = "\r\nCancelled at: ALERT (0) in frame\r\n";
constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kCursorQuery = "\x1b[6n";
// Enough long names that the terminal's buffers fill up long before the run ends (each is
// printed twice; 400 give some 140 KiB), more than 1,073 of them now and then, for a second key poll.
constexpr int kPicturesToBlock = 400;
constexpr std::size_t kLongNamePadding = 150;
// Unread output that only the run itself writes (the terminal tells at most 4095 bytes of it).
constexpr std::size_t kBlockedOutput = 4000;

int seed_count() {
    const char* seeds = std::getenv("FOTOREN_SEEDS");
    return seeds && std::atoi(seeds) > 0 ? std::atoi(seeds) : kSeedsInTheSuite;
}

int pick(std::mt19937& random, int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }

template <typename T>
const T& pick_of(std::mt19937& random, const std::vector<T>& values) {
    return values[static_cast<std::size_t>(pick(random, static_cast<int>(values.size())))];
}

// ---- signals ----------------------------------------------------------------------------

// What a signal does to the program, as documented.
enum class Role {
    ending,     // hands the terminal back, then ends the process by that signal
    crash,      // the same through the crash report (and the failure log)
    interrupt,  // cancels the run, as Ctrl+Break does
    ignored,    // the broken pipe
    stop,       // hands the terminal back, stops, takes it again on continuing; where the stop is
                // discarded (this process group has no shell to continue it) at once
};

struct Signal {
    int number = 0;
    Role role = Role::ending;
};

std::string signal_name(int number) {
    if (number >= SIGRTMIN && number <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(number - SIGRTMIN);
    const char* name = sigabbrev_np(number);
    return name ? std::string("SIG") + name : std::to_string(number);
}

Signal random_signal(std::mt19937& random) {
    static const std::vector<int> ending = {SIGHUP,  SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,
                                            SIGXFSZ, SIGABRT, SIGSYS,  SIGTRAP, SIGIO,   SIGPWR,    SIGSTKFLT};
    static const std::vector<int> crash = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
    static const std::vector<int> interrupt = {SIGINT, SIGQUIT};
    static const std::vector<int> stop = {SIGTSTP, SIGTTIN, SIGTTOU};
    const int kind = pick(random, 20);
    if (kind < 7) return {pick_of(random, ending), Role::ending};
    if (kind < 12) return {SIGRTMIN + pick(random, SIGRTMAX - SIGRTMIN + 1), Role::ending};
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's runtime takes the fault signals over from the crash handler.
    if (kind < 14) return {pick_of(random, ending), Role::ending};
#else
    if (kind < 14) return {pick_of(random, crash), Role::crash};
#endif
    if (kind < 17) return {pick_of(random, interrupt), Role::interrupt};
    if (kind < 18) return {SIGPIPE, Role::ignored};
    return {pick_of(random, stop), Role::stop};
}

// The process's state letter from /proc (R, S, D, T, Z...), or 0 when it is gone.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '\0';
}

// The program has ended (and is reaped).
bool ended(Session& session) { return !session.send_signal(0); }

// ---- pictures ---------------------------------------------------------------------------

// Each picture holds its own name, so wherever it ends up it tells what it was.
std::string new_name(const std::string& old) {
    std::string name = old.size() > 6 ? old.substr(6, 2) : "";
    if (old.size() > 9) name += old.substr(9, 10);
    return name;
}

// The three pictures of the failure box: one goes after the first listing and another comes
// before the third, so the name list's last entry stays empty and its substring fails.
const std::vector<std::string> kBoxPictures = {"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"};
constexpr const char* kBoxRace = "1-BBBBBB34X345678.JPG,2+DDDDDD78X345678.JPG";
constexpr const char* kRemovedByTheRace = "BBBBBB34X345678.JPG";
constexpr const char* kAddedByTheRace = "DDDDDD78X345678.JPG";

// Every picture that should be there is there once, under its old name or its new one, with
// its contents; nothing else is there but the failure log, where a crash report may write it.
void expect_no_picture_lost(const e2e::TempDir& dir, std::vector<std::string> pictures, bool log_allowed) {
    std::map<std::string, int> seen;
    for (const std::string& name : dir.names()) {
        if (log_allowed && name == "vt_out.log") continue;
        const std::string contents = dir.read(name);
        EXPECT_TRUE(name == contents || name == new_name(contents))
            << "\"" << name << "\" holds \"" << contents << "\"";
        ++seen[contents];
    }
    for (const std::string& picture : pictures) {
        EXPECT_EQ(seen[picture], 1) << picture;
        seen.erase(picture);
    }
    for (const auto& [contents, count] : seen) ADD_FAILURE() << "an entry that was not there: " << contents;
}

// ---- how a run is driven ----------------------------------------------------------------

enum class Moment {
    early,    // within the first milliseconds, the terminal not yet read
    frozen,   // mid-run: the program is stopped, the signal waits for it, it is continued
    blocked,  // the terminal stopped reading and the program hangs in a write
    box,      // the failure box waits
};

const char* moment_name(Moment moment) {
    switch (moment) {
        case Moment::early: return "in the first milliseconds";
        case Moment::frozen: return "mid-run";
        case Moment::blocked: return "while blocked on output";
        case Moment::box: return "while the failure box waits";
    }
    return "?";
}

// How the program may end, as documented for what the run went through.
struct Allowed {
    int killed_by = 0;            // ended by this signal
    bool completed = false;       // status 0, nothing on standard error
    bool cancelled = false;       // status 0, a cancel report
    bool failed = false;          // status 1, the failure report
    std::string cancelled_where;  // the cancel report's start, when it matters
};

void expect_documented_end(const Result& result, const Allowed& allowed) {
    const std::string& err = result.stderr_bytes;
    if (result.signal != 0) {
        EXPECT_EQ(result.signal, allowed.killed_by)
            << "ended by " << signal_name(result.signal) << ", standard error:\n"
            << err;
        return;
    }
    ASSERT_TRUE(result.exited);
    if (result.exit_status == 1) {
        EXPECT_TRUE(allowed.failed) << "exit status 1: " << e2e::printable(err);
        EXPECT_EQ(err, kFailureReport);
    } else if (result.exit_status == 0 && err.empty()) {
        EXPECT_TRUE(allowed.completed) << "completed";
    } else if (result.exit_status == 0) {
        EXPECT_TRUE(allowed.cancelled) << "exit status 0: " << e2e::printable(err);
        EXPECT_TRUE(err.starts_with(allowed.cancelled_where.empty() ? kCancelled : allowed.cancelled_where))
            << e2e::printable(err);
    } else {
        ADD_FAILURE() << "exit status " << result.exit_status << ": " << e2e::printable(err);
    }
}

class Storms {
public:
    explicit Storms(std::mt19937& random) : random_(random) {}

    // A window size, now and then a tiny or a very wide one.
    std::pair<int, int> size() {
        switch (pick(random_, 8)) {
            case 0: return {1 + pick(random_, 4), 1 + pick(random_, 12)};
            case 1: return {1 + pick(random_, 120), 150 + pick(random_, 250)};
            default: return {5 + pick(random_, 50), 20 + pick(random_, 120)};
        }
    }

    // A burst of size changes, the output pumped a little between some of them.
    void burst(Session& session) {
        for (int n = 1 + pick(random_, 25); n > 0; --n) {
            const auto [rows, cols] = size();
            session.resize(rows, cols);
            if (pick(random_, 3) == 0) session.pump(std::chrono::milliseconds(pick(random_, 4)));
        }
    }

    // Pumps until `done` holds (or the time is up), with bursts at random moments of its first
    // second when `stormy`.
    bool pump_until(Session& session, const std::function<bool()>& done, bool stormy, std::chrono::milliseconds limit) {
        const auto start = std::chrono::steady_clock::now(), until = start + limit;
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) return false;
            if (stormy && now - start < 1s && pick(random_, 4) == 0) burst(session);
            session.pump(std::chrono::milliseconds(1 + pick(random_, 5)));
            if (ended(session)) {
                session.pump(50ms);  // what is still on its way
                return done();
            }
        }
        return true;
    }

private:
    std::mt19937& random_;
};

class SignalsAndResizes : public testing::TestWithParam<int> {
protected:
    // The signals that dump core must not leave a core file among the pictures.
    static void SetUpTestSuite() {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
};

TEST_P(SignalsAndResizes, TerminalHandedBackStatusAsDocumentedNoPictureLost) {
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    Storms storms(random);
    const Moment moment = static_cast<Moment>(pick(random, 4));
    e2e::TempDir dir;

    const int count = moment == Moment::blocked ? kPicturesToBlock + pick(random, 900)
                      : moment == Moment::box   ? pick(random, 20)
                                                : pick(random, moment == Moment::early ? 30 : 300);
    std::vector<std::string> pictures = e2e::numbered_pictures(count, moment == Moment::blocked ? kLongNamePadding : 0);
    if (moment == Moment::box) pictures.insert(pictures.end(), kBoxPictures.begin(), kBoxPictures.end());
    for (const std::string& picture : pictures) dir.write(picture, picture);

    e2e::Options options;
    options.argv = {FOTOREN_BINARY};
    options.working_directory = dir.path();
    std::tie(options.rows, options.cols) = moment == Moment::blocked ? std::pair{24, 80} : storms.size();
    options.stderr_to = e2e::Stream::file;
    options.timeout = 30s;
    if (moment == Moment::blocked) {
        options.answer_queries = false;
        options.typed_ahead = "\x1b[1;1R";
    }
    if (moment == Moment::box) {
        options.environment.push_back(std::string("LD_PRELOAD=") + LISTING_RACE);
        options.environment.push_back(std::string("FOTOREN_TEST_RACE=") + kBoxRace);
        std::erase(pictures, kRemovedByTheRace);
        pictures.push_back(kAddedByTheRace);
    }
    // Most runs get a signal; the others only storms (the box then gets an answer or Alt+C).
    const bool signalled = moment == Moment::early || pick(random, 6) != 0;
    const Signal signal = signalled ? random_signal(random) : Signal{};
    const bool stormy = pick(random, 3) != 0;
    SCOPED_TRACE(std::string(moment_name(moment)) + ", " + std::to_string(count) + " pictures, " +
                 std::to_string(options.rows) + "x" + std::to_string(options.cols) +
                 (signalled ? ", " + signal_name(signal.number) : std::string(", no signal")) +
                 (stormy ? ", resize storms" : ""));

    Allowed allowed;
    bool delivered = false;
    Session session(options);
    switch (moment) {
        case Moment::early: {
            // Nothing is read meanwhile, so the cursor report is not even asked for yet.
            std::this_thread::sleep_for(std::chrono::microseconds(pick(random, 3000)));
            delivered = session.send_signal(signal.number);
            break;
        }
        case Moment::frozen: {
            const auto announced = static_cast<std::size_t>(pick(random, count + 1));
            storms.pump_until(
                session, [&] { return e2e::count_announced(session.output()) >= announced; }, stormy, 10s);
            if (!signalled) {
                if (stormy) storms.burst(session);
                break;
            }
            // Stopped, the program is surely mid-run (or already gone); the signal then comes
            // first when it goes on, and storms while it is stopped come with it.
            if (!session.send_signal(SIGSTOP)) break;
            const auto until = std::chrono::steady_clock::now() + 2s;
            char state;
            while ((state = process_state(session.pid())) != 'T' && state != 'Z' &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            ASSERT_TRUE(state == 'T' || state == 'Z') << "the program does not stop: " << state;
            if (state == 'T') {
                if (stormy) storms.burst(session);
                delivered = session.send_signal(signal.number);
            }
            session.send_signal(SIGCONT);
            break;
        }
        case Moment::blocked: {
            // Nothing is read: the program takes the report typed ahead as its cursor's, fills
            // the terminal's buffers and hangs in a write. That much output comes from the run,
            // so from a program that has taken the terminal and its signals.
            const auto until = std::chrono::steady_clock::now() + 10s;
            std::size_t before = session.unread();
            for (int still = 0; (still < 3 || before < kBlockedOutput) && !ended(session);) {
                ASSERT_LT(std::chrono::steady_clock::now(), until) << "no output comes";
                std::this_thread::sleep_for(20ms);
                const std::size_t now = session.unread();
                still = now == before ? still + 1 : 0;
                before = now;
            }
            ASSERT_FALSE(ended(session)) << "the run ended without blocking";
            if (!signalled) break;
            delivered = session.send_signal(signal.number);
            if (signal.role == Role::ending || signal.role == Role::crash) {
                EXPECT_TRUE(session.wait_for_end(3s)) << "the program waits on the terminal";
            }
            break;
        }
        case Moment::box: {
            // The cursor hidden for the box, or its button's name (unless the window cuts it or
            // only part of it changed); or else a program that has gone quiet, which the run
            // before the box never does for that long.
            std::size_t sent = 0;
            auto quiet_since = std::chrono::steady_clock::now();
            ASSERT_TRUE(storms.pump_until(
                session,
                [&] {
                    const std::string& output = session.output();
                    if (output.find(kHideCursor) != std::string::npos || output.find("Quit") != std::string::npos)
                        return true;
                    const auto now = std::chrono::steady_clock::now();
                    if (output.size() != sent) {
                        sent = output.size();
                        quiet_since = now;
                    }
                    // Output after the cursor query comes from the run, so past the first key poll.
                    const std::size_t query = output.find(kCursorQuery);
                    return query != std::string::npos && sent > query + std::strlen(kCursorQuery) &&
                           now - quiet_since > 200ms;
                },
                stormy, 10s))
                << "no failure box";
            if (stormy) storms.burst(session);
            session.pump(std::chrono::milliseconds(pick(random, 30)));
            if (signalled) delivered = session.send_signal(signal.number);
            if (!signalled || signal.role == Role::ignored || signal.role == Role::stop) {
                // An answer (the letter works in the box and in its one-line form) or Alt+C.
                static const std::vector<std::string> keys = {"q", "Q", "\033c", "\033C"};
                const std::string& key = pick_of(random, keys);
                if (stormy) storms.burst(session);
                session.send(key);
                (key.size() == 1 ? allowed.failed : allowed.cancelled) = true;
                allowed.cancelled_where = kCancelledInTheBox;
            }
            break;
        }
    }
    const Result result = session.finish();

    if (delivered) {
        switch (signal.role) {
            case Role::ending:
            case Role::crash: allowed.killed_by = signal.number; break;
            case Role::interrupt:
                if (moment == Moment::box) {
                    allowed.cancelled = true;
                    allowed.cancelled_where = kCancelledInTheBox;
                } else {
                    allowed.completed = allowed.cancelled = true;
                }
                // Before the program takes the signal its default action ends it; once the
                // terminal is handed back, the run's status stands.
                if (moment == Moment::early) allowed.killed_by = signal.number;
                break;
            case Role::ignored:
                if (moment != Moment::box) allowed.completed = true;
                if (moment == Moment::early) allowed.killed_by = signal.number;
                break;
            case Role::stop:
                if (moment != Moment::box) allowed.completed = true;
                break;
        }
    } else if (moment != Moment::box) {
        allowed.completed = true;
    }

    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(e2e::handed_back_as_found(result));
    expect_documented_end(result, allowed);
    expect_no_picture_lost(dir, pictures, delivered && signal.role == Role::crash);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SignalsAndResizes, testing::Range(1, seed_count() + 1));

}  // namespace
