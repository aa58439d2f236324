// A session leader that runs one program as a job, the way an interactive shell does: the job
// gets a process group of its own and the terminal's foreground, and is waited for with
// WUNTRACED. On SIGUSR1 the shell sends the job the signal whose number is its first argument,
// as `kill -TSTP` would. When the job stops, the shell takes the terminal back, prints
// "[stopped]" and reads a line from the terminal; then it gives the terminal to the job again
// and continues it, as `fg` does. It ends with the job's exit status.
//
// Usage: job_shell SIGNAL PROGRAM [ARGUMENT...]
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t job = 0;
int stop_signal = SIGTSTP;

void on_request(int) {
    if (job > 0) kill(job, stop_signal);
}

void say(const char* text, size_t size) { (void)!write(STDOUT_FILENO, text, size); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    stop_signal = atoi(argv[1]);
    // As a shell: its own terminal calls from the background never stop it.
    for (int ignored : {SIGTTOU, SIGTTIN, SIGTSTP}) signal(ignored, SIG_IGN);
    struct sigaction request {};
    request.sa_handler = on_request;
    sigemptyset(&request.sa_mask);
    sigaction(SIGUSR1, &request, nullptr);

    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        for (int reset : {SIGTTOU, SIGTTIN, SIGTSTP, SIGUSR1}) signal(reset, SIG_DFL);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(pid, pid);
    tcsetpgrp(STDIN_FILENO, pid);
    job = pid;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            return 2;
        }
        tcsetpgrp(STDIN_FILENO, getpgrp());
        if (!WIFSTOPPED(status)) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        say("\n[stopped]\n", 11);
        char line[64];
        while (read(STDIN_FILENO, line, sizeof line) < 0 && errno == EINTR) {
        }
        tcsetpgrp(STDIN_FILENO, pid);
        kill(-pid, SIGCONT);
    }
}
