/* The floor under a verbose renamer of this kind, on the same directory, with the names read
 * from standard input beforehand: `floor rename` renames each name to its new name with
 * renameat2 and does nothing else; `floor write` writes each name's rename line to the terminal
 * with one write, output processing off as fotoren has it, and does nothing else; `floor both`
 * does the two in one loop, the line before its rename, as announcing each rename takes. A write
 * costs more between renames than back to back: the terminal's side has gone idle in between. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

/* Standard input whole, each line a name. */
static char* read_names(size_t* size) {
    size_t capacity = 1 << 20;
    char* all = malloc(capacity);
    *size = 0;
    for (ssize_t n; all && (n = read(STDIN_FILENO, all + *size, capacity - *size)) > 0;) {
        *size += (size_t)n;
        if (*size == capacity) all = realloc(all, capacity *= 2);
    }
    return all;
}

/* Characters 7-8 and 10-19 of the old name, each part cut short where the name ends. */
static void new_name(const char* old, char* out) {
    size_t length = strlen(old), n = 0;
    for (size_t i = 6; i < 8 && i < length; ++i) out[n++] = old[i];
    for (size_t i = 9; i < 19 && i < length; ++i) out[n++] = old[i];
    out[n] = '\0';
}

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    const int renaming = strcmp(mode, "rename") == 0 || strcmp(mode, "both") == 0;
    const int writing = strcmp(mode, "write") == 0 || strcmp(mode, "both") == 0;
    size_t size;
    char* names = read_names(&size);
    if (!names) return 1;
    int tty = -1;
    struct termios found, raw;
    if (writing) {
        tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (tty < 0 || tcgetattr(tty, &found) != 0) return 1;
        raw = found;
        raw.c_oflag &= ~(tcflag_t)OPOST;
        tcsetattr(tty, TCSANOW, &raw);
    }
    for (char *name = names, *end = names + size, *eol; name < end; name = eol + 1) {
        eol = memchr(name, '\n', (size_t)(end - name));
        if (!eol) break;
        *eol = '\0';
        char target[32], line[1024];
        new_name(name, target);
        if (writing) {
            int length = snprintf(line, sizeof line, "\r\n%s -> %s", name, target);
            if (length > (int)sizeof line - 1) length = (int)sizeof line - 1;
            if (write(tty, line, (size_t)length) < 0) return 1;
        }
        if (renaming) renameat2(AT_FDCWD, name, AT_FDCWD, target, RENAME_NOREPLACE);
    }
    if (tty >= 0) tcsetattr(tty, TCSADRAIN, &found);
    return 0;
}
