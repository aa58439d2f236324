#include "frame/default_action_linux.h"

#include <signal.h>

namespace frame {

void take_default_action(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    // Inside its own handler the signal is blocked: let it through now.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

}  // namespace frame
