// A session leader that runs one program as a job, the way an interactive shell does: the job
// gets a process group of its own and the terminal's foreground, and is waited for with
// WUNTRACED. On SIGUSR1 the shell sends the job the signal whose number is its first argument,
// as `kill -TSTP` would. When the job stops, the shell takes the terminal back, prints
// "[stopped]" and reads a line from the terminal, which it shows as "[read: LINE]" (control and
// other bytes as \xNN); then it gives the terminal to the job again and continues it, as `fg`
// does. With --left, once the job has ended it shows what the terminal still held for the
// shell, as "[left: BYTES]". It ends with the job's exit status.
//
// Usage: job_shell [--left] SIGNAL PROGRAM [ARGUMENT...]
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

namespace {

volatile sig_atomic_t job = 0;
int stop_signal = SIGTSTP;

void on_request(int) {
    if (job > 0) kill(job, stop_signal);
}

void say(const std::string& text) { (void)!write(STDOUT_FILENO, text.data(), text.size()); }

// "[label: BYTES]" on a line of its own, every byte outside printable ASCII as \xNN.
void show(const char* label, const char* bytes, size_t size) {
    std::string text = std::string("[") + label + ": ";
    for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    say(text + "]\n");
}

// What the terminal holds for the shell: read without waiting for a line, until it stays quiet
// for a second.
void show_left_input() {
    termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
    termios quiet = modes;
    quiet.c_lflag &= ~tcflag_t(ICANON | ECHO);
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 10;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string left;
    char buffer[256];
    ssize_t n;
    while ((n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) left.append(buffer, static_cast<size_t>(n));
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    show("left", left.data(), left.size());
}

}  // namespace

int main(int argc, char** argv) {
    const bool left = argc > 1 && strcmp(argv[1], "--left") == 0;
    if (left) {
        --argc;
        ++argv;
    }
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
        if (!WIFSTOPPED(status)) {
            if (left) show_left_input();
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        say("\n[stopped]\n");
        char line[64];
        ssize_t n;
        while ((n = read(STDIN_FILENO, line, sizeof line)) < 0 && errno == EINTR) {}
        show("read", line, n > 0 ? static_cast<size_t>(n) : 0);
        tcsetpgrp(STDIN_FILENO, pid);
        kill(-pid, SIGCONT);
    }
}
