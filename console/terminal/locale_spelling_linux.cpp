/*
 * Opens the environment's LC_CTYPE as a private locale object, used to turn glyphs into terminal
 * bytes and typed high bytes into characters. A UTF-8 codeset gets the UTF-8 spelling and no byte
 * table; other locales convert through the C library. Those conversions follow the calling
 * thread's locale, so the code switches it with uselocale and puts the previous one back
 * afterwards.
 */
#include "console/terminal/locale_spelling_linux.h"

#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

#include <cstring>

namespace console {

namespace {

// The environment's LC_CTYPE as a locale of its own, so the process's locale stays "C" and
// nothing else changes with it. A locale that is not installed counts as "C", as it does for
// every other program.
locale_t environment_ctype() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    return locale ? locale : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
}

class CtypeLocale {
public:
    CtypeLocale() : locale_(environment_ctype()) {}
    ~CtypeLocale() {
        if (locale_) freelocale(locale_);
    }
    // A copy would free the same locale_t twice.
    CtypeLocale(const CtypeLocale&) = delete;
    CtypeLocale& operator=(const CtypeLocale&) = delete;

    bool utf8() const { return locale_ && std::strcmp(nl_langinfo_l(CODESET, locale_), "UTF-8") == 0; }
    bool single_byte() const {
        // MB_CUR_MAX follows the thread's current locale, so this one is made current just for the
        // reading.
        const locale_t previous = uselocale(locale_);
        const bool single = MB_CUR_MAX == 1;
        uselocale(previous);
        return single;
    }
    locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

bool safe_for_a_terminal(const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0)) return false;
    }
    return length > 0;
}

class LocaleSpelling final : public GlyphSpelling {
public:
    void append(std::string& out, char16_t glyph) const override {
        char bytes[MB_LEN_MAX];
        mbstate_t state{};
        const locale_t previous = uselocale(locale_.get());
        const std::size_t length = wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
        uselocale(previous);
        // The -1 of a glyph the locale lacks is ruled out first: taken as a length, it would run
        // the check far past the buffer.
        if (length != static_cast<std::size_t>(-1) && safe_for_a_terminal(bytes, length))
            out.append(bytes, length);
        else
            out += ascii_stand_in(glyph);
    }

private:
    CtypeLocale locale_;
};

}  // namespace

std::unique_ptr<GlyphSpelling> locale_spelling() {
    if (CtypeLocale().utf8()) return std::make_unique<Utf8Spelling>();
    return std::make_unique<LocaleSpelling>();
}

std::optional<std::array<char16_t, 128>> locale_high_bytes() {
    const CtypeLocale locale;
    if (locale.utf8() || !locale.single_byte()) return std::nullopt;
    std::array<char16_t, 128> table{};
    const locale_t previous = uselocale(locale.get());
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const char c = static_cast<char>(byte);
        wchar_t character = 0;
        mbstate_t state{};
        // In ISO-8859-1, byte 0xE9 gives U+00E9 at index 0x69; a byte that does not convert leaves
        // its entry 0.
        if (mbrtowc(&character, &c, 1, &state) == 1 && character <= 0xFFFF)
            table[byte - 0x80] = static_cast<char16_t>(character);
    }
    uselocale(previous);
    return table;
}

}  // namespace console
