/* peak-rss COMMAND ARGS...: runs the command and writes its peak resident size in KiB to file
 * descriptor 3, its exit status being this program's own. A process's peak counts the pages of
 * the process it was forked from, so a large parent (the bench, holding a million names) would
 * hide the command's own figure: this small program is that parent instead. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 127;
    const pid_t pid = fork();
    if (pid < 0) return 126;
    if (pid == 0) {
        close(3);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return 126;
    dprintf(3, "%ld\n", usage.ru_maxrss);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
