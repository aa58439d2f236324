// version_program.exe FILE: prints the version resource of FILE as Windows reads it, one line
// each: the ProductVersion and FileVersion texts, then the fixed file and product versions as
// a.b.c.d. Ends with 1 when FILE has no version resource.
#include <windows.h>

#include <cstdio>

namespace {

const char* text_of(void* resource, const char* name) {
    char path[64];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    char* value = nullptr;
    UINT length = 0;
    return VerQueryValueA(resource, path, reinterpret_cast<void**>(&value), &length) && length > 0 ? value : "";
}

void print_version(DWORD high, DWORD low) {
    std::printf("%lu.%lu.%lu.%lu\n", static_cast<unsigned long>(HIWORD(high)), static_cast<unsigned long>(LOWORD(high)),
                static_cast<unsigned long>(HIWORD(low)), static_cast<unsigned long>(LOWORD(low)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(argv[1], &handle);
    if (size == 0) return 1;
    static char resource[65536];
    if (size > sizeof resource || !GetFileVersionInfoA(argv[1], 0, size, resource)) return 1;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(resource, "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed) return 1;
    std::printf("%s\n%s\n", text_of(resource, "ProductVersion"), text_of(resource, "FileVersion"));
    print_version(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    print_version(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    return 0;
}
