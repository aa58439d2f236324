/* The least a verbose renamer of this kind must do, as a yardstick: three listings of *.JPG in
 * the current directory (count, names, count), the same lines as fotoren prints, each with one
 * write to the terminal, and each rename with renameat2, never replacing a file. A line break
 * is a line feed alone, the carriage return left to the terminal's output processing. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int listed(DIR* dir, const struct dirent* entry) {
    if (entry->d_name[0] == '.' || fnmatch("*.JPG", entry->d_name, FNM_CASEFOLD) != 0) return 0;
    if (entry->d_type == DT_REG) return 1;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return 0;
    struct stat st;
    return fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && !S_ISDIR(st.st_mode);
}

/* Counts the listed names; stores up to `capacity` of them when `names` is given. */
static size_t list_names(char** names, size_t capacity) {
    DIR* dir = opendir(".");
    if (!dir) return 0;
    size_t count = 0;
    for (const struct dirent* entry; (entry = readdir(dir)) != NULL;) {
        if (!listed(dir, entry)) continue;
        if (names && count < capacity) names[count] = strdup(entry->d_name);
        ++count;
    }
    closedir(dir);
    return count;
}

static void print_line(int tty, const char* a, const char* b, const char* c) {
    char line[1024];
    int length = snprintf(line, sizeof line, "\n%s%s%s", a, b, c);
    if (length > (int)sizeof line - 1) length = (int)sizeof line - 1;
    if (write(tty, line, (size_t)length) < 0) exit(1);
}

/* Characters 7-8 and 10-19 of the old name, each part cut short where the name ends. */
static void new_name(const char* old, char* out) {
    size_t length = strlen(old), n = 0;
    for (size_t i = 6; i < 8 && i < length; ++i) out[n++] = old[i];
    for (size_t i = 9; i < 19 && i < length; ++i) out[n++] = old[i];
    out[n] = '\0';
}

int main(void) {
    int tty = open("/dev/tty", O_WRONLY | O_CLOEXEC);
    if (tty < 0) return 1;
    print_line(tty, " ", "", "");
    print_line(tty, "Carregando o programa ... ", "", "");
    size_t capacity = list_names(NULL, 0);
    char** names = calloc(capacity ? capacity : 1, sizeof *names);
    list_names(names, capacity);
    size_t count = list_names(NULL, 0);
    if (count > capacity) count = capacity;

    print_line(tty, "INICIO =========================", "", "");
    for (size_t i = 0; i < count; ++i) print_line(tty, "-----> ", names[i] ? names[i] : "NIL", "");
    print_line(tty, "============================= FIM", "", "");
    print_line(tty, " ", "", "");
    print_line(tty, " ", "", "");
    for (size_t i = 0; i < count; ++i) {
        if (!names[i]) continue;
        char target[32];
        new_name(names[i], target);
        print_line(tty, names[i], " -> ", target);
        renameat2(AT_FDCWD, names[i], AT_FDCWD, target, RENAME_NOREPLACE);
    }
    return 0;
}
