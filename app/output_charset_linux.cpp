#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "app/shown_name.h"

namespace app {

// The environment's LC_CTYPE, looked at without changing the process's own locale; one that is
// not installed counts as "C".
bool output_is_utf8() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!locale) return false;
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    freelocale(locale);
    return utf8;
}

}  // namespace app
