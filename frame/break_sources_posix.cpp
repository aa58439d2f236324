// Linux: Ctrl+Break is SIGINT or SIGQUIT sent to the process (the terminal's own interrupt keys
// are keys while it is held). Every other signal whose default action ends the process hands
// the terminal back first, without blocking, then takes that action.
#include <signal.h>
#include <time.h>

#include <iterator>

#include "console/terminal_hand_back.h"
#include "frame/break_sources.h"
#include "frame/default_action_posix.h"
#include "frame/keyboard.h"

namespace frame {

namespace {

constexpr int kBreakSignals[] = {SIGINT, SIGQUIT};
constexpr int kEndingSignals[] = {SIGHUP,  SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                  SIGXFSZ, SIGABRT, SIGSYS,  SIGTRAP, SIGIO,   SIGPWR,    SIGSTKFLT};
constexpr std::size_t kBreakCount = std::size(kBreakSignals), kEndingCount = std::size(kEndingSignals);

struct sigaction previous[kBreakCount + kEndingCount];
bool installed = false;

void on_break_signal(int) { set_break_flag(); }

void on_ending_signal(int signal_number) {
    console::hand_back_terminal(true);
    take_default_action(signal_number);
}

// A signal the process was started with ignored (nohup, a shell's background job) stays ignored.
void install(int signal_number, void (*handler)(int), struct sigaction& saved) {
    sigaction(signal_number, nullptr, &saved);
    if (saved.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_break_sources() {
    for (std::size_t i = 0; i < kBreakCount; ++i) install(kBreakSignals[i], on_break_signal, previous[i]);
    for (std::size_t i = 0; i < kEndingCount; ++i)
        install(kEndingSignals[i], on_ending_signal, previous[kBreakCount + i]);
    installed = true;
}

void remove_break_sources() {
    if (!installed) return;
    for (std::size_t i = 0; i < kBreakCount; ++i) sigaction(kBreakSignals[i], &previous[i], nullptr);
    for (std::size_t i = 0; i < kEndingCount; ++i) sigaction(kEndingSignals[i], &previous[kBreakCount + i], nullptr);
    installed = false;
}

void pause_between_key_reads() {
    const timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

}  // namespace frame
