/*
 * Turns a journal into lines of ASCII text and back, and puts it on disk by way of a neighbouring
 * file. Before a run renames anything, journal_renames pairs old names with new ones and their
 * identities, streams the lines out in pieces, and then waits until files born later can be told
 * apart. It shares its header and entry writers with format_journal, so both give the same format,
 * and parse_journal has to change along with them. Parsing is strict: the first flaw gives nothing
 * at all, so a damaged journal is never half used.
 */
#include "files/journal.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

#include "files/journal_identity.h"
#include "files/refused_names.h"

namespace files {

namespace {

// Compared whole when parsing, so changing it makes every journal already on disk unreadable.
constexpr std::string_view kVersionLine = "fotoren journal 1";

// Space and newline have to be escaped because they separate fields and lines, the backslash
// because it starts an escape: "a b" becomes "a\x20b". Empty input adds nothing.
void append_escaped(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7F && byte != '\\') {
            out += c;
            continue;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes append_escaped. An empty field gives an empty text, not a failure; callers that need
// content check for it themselves.
std::optional<std::string> unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte <= ' ' || byte >= 0x7F) return std::nullopt;  // never written as it is
        if (byte != '\\') {
            out += field[i];
            continue;
        }
        // An escape takes four characters: "\x20" at i = 0 needs a size of at least 4, and a field
        // cut short fails here before its digits are read.
        if (i + 3 >= field.size() || field[i + 1] != 'x') return std::nullopt;
        const int high = hex_digit(field[i + 2]), low = hex_digit(field[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // The loop's own increment steps over the fourth character.
        i += 3;
    }
    return out;
}

// The line's fields, split at single spaces.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t space = line.find(' ', start);
        // Without a further space the length comes out huge, and substr cuts it to the rest of the
        // line. Two spaces in a row give an empty field.
        fields.push_back(line.substr(start, space - start));
        if (space == std::string_view::npos) return fields;
        start = space + 1;
    }
}

// The value of a line "<key> <value>".
std::optional<std::string> keyed(std::string_view line, std::string_view key) {
    // The size test comes first so that the character after the key exists. "identity " with
    // nothing behind it passes and gives an empty value.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') return std::nullopt;
    return unescaped(line.substr(key.size() + 1));
}

// "12 - a b" becomes identity 12, nothing at the new name, old name "a", new name "b". The
// identities are taken raw, as append_entry writes them, so they must never contain a space or a
// newline.
std::optional<JournalEntry> entry_of(std::string_view line) {
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.size() != 4 || fields[0].empty() || fields[1].empty()) return std::nullopt;
    const std::optional<std::string> old_name = unescaped(fields[2]), new_name = unescaped(fields[3]);
    if (!old_name || !new_name || old_name->empty() || new_name->empty()) return std::nullopt;
    return JournalEntry{std::string(fields[0]), fields[1] == "-" ? std::string() : std::string(fields[1]), *old_name,
                        *new_name};
}

void append_header(std::string& text, const Journal& journal) {
    text.append(kVersionLine).append("\ndirectory ");
    append_escaped(text, journal.directory);
    text.append("\nidentity ");
    append_escaped(text, journal.directory_identity);
    text.append("\nwritten ").append(std::to_string(journal.written)).append("\n");
}

// "-" stands in for an empty identity, since entry_of rejects a line with an empty field there.
void append_entry(std::string& text, std::string_view identity, std::string_view identity_at_new_name,
                  std::string_view old_name, std::string_view new_name) {
    text.append(identity).append(" ").append(identity_at_new_name.empty() ? "-" : identity_at_new_name).append(" ");
    append_escaped(text, old_name);
    text += ' ';
    append_escaped(text, new_name);
    text += '\n';
}

void append_entry(std::string& text, const JournalEntry& entry) {
    append_entry(text, entry.identity, entry.identity_at_new_name, entry.old_name, entry.new_name);
}

// Writes what `write` puts into a file beside `path`, then moves that into place.
bool write_into_place(const std::filesystem::path& path, const std::function<bool(std::ostream&)>& write) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return false;
    std::filesystem::path part = path;
    // Beside the target, so the rename stays within one directory.
    part += ".new";
    bool written;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        written = out && write(out);
        // Closing flushes what is still buffered, so a full disk may show only now; the stream is
        // therefore checked again afterwards, before the old journal is replaced.
        out.close();
        written = written && !out.fail();
    }
    if (written) std::filesystem::rename(part, path, error);
    if (written && !error) return true;
    std::filesystem::remove(part, error);
    return false;
}

// 64-bit FNV-1a: a short, stable file name for a path of any length.
std::uint64_t hash_of(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string format_journal(const Journal& journal) {
    std::string text;
    append_header(text, journal);
    for (const JournalEntry& entry : journal.entries) append_entry(text, entry);
    return text;
}

std::optional<Journal> parse_journal(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return std::nullopt;  // every line ends; a cut one is no journal
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The four header lines are read by position; a journal without entries is still valid.
    if (lines.size() < 4 || lines[0] != kVersionLine) return std::nullopt;
    Journal journal;
    const std::optional<std::string> directory = keyed(lines[1], "directory");
    const std::optional<std::string> identity = keyed(lines[2], "identity");
    const std::optional<std::string> written = keyed(lines[3], "written");
    if (!directory || !identity || !written) return std::nullopt;
    journal.directory = *directory;
    journal.directory_identity = *identity;
    const auto [end, error] = std::from_chars(written->data(), written->data() + written->size(), journal.written);
    // The number must fill the whole field: "12x" stops early and is rejected, as is one too large
    // for the type.
    if (error != std::errc() || end != written->data() + written->size()) return std::nullopt;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        std::optional<JournalEntry> entry = entry_of(lines[i]);
        if (!entry) return std::nullopt;
        journal.entries.push_back(std::move(*entry));
    }
    return journal;
}

std::filesystem::path journal_path(const std::filesystem::path& directory) {
    const std::filesystem::path folder = journal_folder();
    if (folder.empty()) return {};
    const std::u8string path = directory.u8string();
    // 16 digits, ".journal" and the closing zero take 25 characters.
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.journal",
                  static_cast<unsigned long long>(hash_of({reinterpret_cast<const char*>(path.data()), path.size()})));
    return folder / name;
}

bool save_journal(const std::filesystem::path& path, const Journal& journal) {
    return write_into_place(path, [&](std::ostream& out) {
        const std::string text = format_journal(journal);
        return static_cast<bool>(out.write(text.data(), static_cast<std::streamsize>(text.size())));
    });
}

std::filesystem::path current_directory() {
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    if (error) return {};
    std::filesystem::path resolved = std::filesystem::canonical(directory, error);
    // When links cannot be resolved, the unresolved path still serves.
    return error ? directory : resolved;
}

bool journal_renames(const core::List& names, std::size_t count, NewNameRule new_name) {
    const std::filesystem::path directory = current_directory();
    const std::filesystem::path path = directory.empty() ? directory : journal_path(directory);
    if (path.empty()) return false;
    Journal header;
    const EntryIdentities identities(names);
    if (identities.directory().empty()) return false;
    // Taken from the run's last listing, which ended before the list was printed: the wait for
    // later births below has mostly passed by the time the journal is written.
    header.written = identities.taken_at();
    const std::u8string bytes = directory.u8string();
    header.directory.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    header.directory_identity = identities.directory();

    // Line by line into the file, so a long run's journal never sits in memory whole.
    bool started = false, any = false;
    const bool written = write_into_place(path, [&](std::ostream& out) {
        started = true;
        std::string text;
        append_header(text, header);
        core::Text new_text;
        for (std::size_t i = 0; i < count && i < names.size(); ++i) {
            const core::Value entry = names[i];  // a list hands out its entries by value
            if (!entry.is_text()) break;
            const core::Text& old_text = entry.text();
            new_text = new_name(old_text);
            // Skipped names still advance `i`, which must remain the place in the listing for
            // of_listed.
            if (new_text.empty() || refusal_of(old_text) != 0) continue;
            const std::string identity = identities.of_listed(i, old_text);
            if (identity.empty()) continue;
            append_entry(text, identity, identities.of(new_text), old_text, new_text);
            any = true;
            // Lines collect to about 64 KiB before they go out; the first piece carries the
            // header.
            if (text.size() < 65536) continue;
            if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) return false;
            text.clear();
        }
        // With no entry this gives false, so the new file is dropped and the last run's journal
        // stays.
        return any && static_cast<bool>(out.write(text.data(), static_cast<std::streamsize>(text.size())));
    });
    // Without the wait, a file made right after the journal could carry a birth time no later than
    // `written` and pass for one the run renamed.
    if (written) await_later_births(header.written);
    if (written || (started && !any)) return true;  // with no rename to attempt, nothing is written
    // The last run's journal would no longer tell what the last run did.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}

std::optional<std::string> read_journal_file(const std::filesystem::path& path) {
    // Binary, so the line ends arrive exactly as written. An empty file gives an empty text, which
    // parse_journal then rejects.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

}  // namespace files
