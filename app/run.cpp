#include "app/run.h"

#include <utility>

#include "app/new_name.h"
#include "app/undo.h"
#include "console/screen/print.h"
#include "core/machine.h"
#include "files/listing.h"
#include "files/rename.h"

namespace app {

using console::QOUT;
using console::QQOUT;
using core::operations;
using core::Value;
using files::ADIR;
using files::FRENAME;

// Each statement carries its number, which call traces and reports show, and counts its
// elementary operations: the marker (`at`), operations without an effect of their own, and one
// operation for each call, carried out right after it is counted.
Value MAIN(const core::List& /*arguments*/) {
    core::Activation routine("MAIN", kModule);
    auto at = [&](std::uint16_t statement) { routine.at(statement); };
    auto call = [] { operations(1); };

    // NOLINTNEXTLINE(readability-identifier-naming): upper case like the routines whose statements these follow
    Value MASCARA, LISTA, NA, N, ATUAL, NOVO;

    // clang-format off
    at(24); operations(2); call(); QOUT({" "});
    at(25); operations(2); call(); QOUT({"Carregando o programa ... "});
    at(27); operations(3);  // __SETCENTURY("ON"): no date is shown, so nothing to do
    at(32); operations(2); MASCARA = kPictureMask;
    at(34); operations(4); call(); const int count = ADIR(MASCARA);
            operations(2); call(); LISTA = core::new_list(static_cast<std::size_t>(count));
    at(36); operations(3); call(); ADIR(MASCARA, &LISTA); operations(1);
    at(37); operations(2); call(); NA = static_cast<double>(ADIR(MASCARA)); operations(1);
    at(42); operations(2); call(); QOUT({"INICIO ========================="});
    at(44); operations(4); N = 1.0;
    for (;;) {
        operations(3); if (!(N.number() <= NA.number())) break;
        at(45); operations(2); call(); QOUT({"-----> "});
        at(46); operations(3); call(); Value entry = core::element(LISTA.list(), N.number());
                call(); QQOUT({std::move(entry)});
        at(44); operations(4); N = N.number() + 1;
    }
    at(49); operations(2); call(); QOUT({"============================= FIM"});
    at(54); operations(2); call(); QOUT({" "});
    at(55); operations(2); call(); QOUT({" "});
    journal_renames(LISTA, NA);  // no statement of the run: it counts no operation
    at(57); operations(4); N = 1.0;
    for (;;) {
        operations(3); if (!(N.number() <= NA.number())) break;
        at(58); operations(2); call(); ATUAL = core::element(LISTA.list(), N.number()); operations(1);
        at(59); NOVO = new_name(ATUAL); operations(1);
        at(60); operations(2); call(); QOUT({ATUAL});
        at(61); operations(2); call(); QQOUT({" -> "});
        at(62); operations(2); call(); QQOUT({NOVO});
        console::send_printed();  // the announcing line is on the screen before the rename
        at(64); operations(3); call(); FRENAME(ATUAL, NOVO);
        at(57); operations(4); N = N.number() + 1;
    }
    at(72); operations(3);
    // clang-format on
    return core::Empty{};
}

}  // namespace app
