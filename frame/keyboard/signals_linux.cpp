// Every signal the process handles on Linux. Ctrl+Break is SIGINT or SIGQUIT sent to the process
// (the terminal's own interrupt keys are keys while it is held). Every other signal whose default
// action ends the process, the real-time ones included, hands the terminal back first, without
// blocking, then takes that action. The job-control stops hand it back and stop; a continue takes
// it again. The processor faults go to the crash handler; a broken pipe is ignored.
#include "frame/keyboard/signals.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

#include "console/terminal/terminal_hand_back_linux.h"
#include "frame/keyboard/keyboard.h"
#include "frame/keyboard/signals_linux.h"

namespace frame {

namespace {

constexpr int kBreakSignals[] = {SIGINT, SIGQUIT};
constexpr int kEndingSignals[] = {SIGHUP,  SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,
                                  SIGXFSZ, SIGABRT, SIGSYS,  SIGTRAP, SIGIO,   SIGPWR,    SIGSTKFLT};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

constexpr std::size_t kAlternateStackSize = std::size_t{64} * 1024;
alignas(16) char alternate_stack[kAlternateStackSize];

// The actions found, by signal number, to be put back.
struct sigaction previous[NSIG];
bool installed = false;

void on_break_signal(int) { set_break_flag(); }

// The run's status, for a break that comes once the terminal is handed back.
volatile sig_atomic_t status_at_end = 0;
void on_break_at_end(int) { _exit(status_at_end); }

void on_ending_signal(int signal_number) {
    console::hand_back_terminal(console::HandBack::emergency);
    take_default_action(signal_number);
}

void on_stop_signal(int signal_number);
void on_continue_signal(int) { console::take_terminal_again(); }

// A stop and a continue never interrupt each other, and the terminal's own stops for a
// background job (SIGTTOU) stay away from their terminal calls.
struct sigaction action_for(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    if (handler == on_stop_signal || handler == on_continue_signal) {
        for (int signal_number : kStopSignals) sigaddset(&action.sa_mask, signal_number);
        sigaddset(&action.sa_mask, SIGCONT);
    }
    action.sa_flags = SA_RESTART;
    return action;
}

// Stops as the signal would have, the terminal handed back; on continuing, takes it again
// (also where the stop never comes: an orphaned process group's stops are discarded).
void on_stop_signal(int signal_number) {
    console::hand_back_terminal(console::HandBack::stop);
    take_default_action(signal_number);
    const struct sigaction again = action_for(on_stop_signal);
    sigaction(signal_number, &again, nullptr);
    console::take_terminal_again();
}

// A signal the process was started with ignored (nohup, a shell's background job) stays ignored.
void install(int signal_number, void (*handler)(int)) {
    struct sigaction& saved = previous[signal_number];
    sigaction(signal_number, nullptr, &saved);
    if (saved.sa_handler == SIG_IGN) return;
    const struct sigaction action = action_for(handler);
    sigaction(signal_number, &action, nullptr);
}

// Calls `each` with every signal the keyboard puts a handler on, and that handler.
template <typename Each>
void for_each_signal(Each each) {
    for (int signal_number : kBreakSignals) each(signal_number, on_break_signal);
    for (int signal_number : kEndingSignals) each(signal_number, on_ending_signal);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        each(signal_number, on_ending_signal);
    for (int signal_number : kStopSignals) each(signal_number, on_stop_signal);
    each(SIGCONT, on_continue_signal);
}

}  // namespace

void install_signal_handlers() {
    for_each_signal(install);
    installed = true;
}

void remove_signal_handlers(int exit_status) {
    if (!installed) return;
    status_at_end = exit_status;
    for_each_signal([](int signal_number, void (*handler)(int)) {
        if (handler == on_break_signal && previous[signal_number].sa_handler != SIG_IGN) {
            const struct sigaction at_end = action_for(on_break_at_end);
            sigaction(signal_number, &at_end, nullptr);
        } else {
            sigaction(signal_number, &previous[signal_number], nullptr);
        }
    });
    installed = false;
}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

void install_fault_signal_handler(void (*handler)(int, siginfo_t*, void*)) {
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
    // A second fault inside the handler then ends the process at once.
    sigemptyset(&action.sa_mask);
    for (int signal_number : kFaultSignals) sigaddset(&action.sa_mask, signal_number);
    for (int signal_number : kFaultSignals) sigaction(signal_number, &action, nullptr);
}

void take_default_action(int signal_number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    raise(signal_number);
    // Inside its own handler the signal is blocked: let it through now.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void pause_between_key_reads() {
    const timespec pause{0, 20L * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

}  // namespace frame
