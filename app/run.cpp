#include "app/run.h"

#include "app/substr.h"
#include "console/print.h"
#include "files/listing.h"
#include "files/rename.h"
#include "frame/vm.h"

namespace app {

using console::QOUT;
using console::QQOUT;
using files::ADIR;
using files::FRENAME;
using frame::Value;

// Each statement carries its number, which call traces and reports show.
Value MAIN(const frame::List& /*arguments*/) {
    frame::Activation routine("MAIN", kModule);
    auto at = [&](std::uint16_t statement) { routine.at(statement); };

    Value MASCARA, LISTA, NA, N, ATUAL, NOVO;

    at(24); QOUT({" "});
    at(25); QOUT({"Carregando o programa ... "});
    at(27); // __SETCENTURY("ON"): no date is shown, so nothing to do
    at(32); MASCARA = "*.JPG";
    at(34); LISTA = frame::new_list(ADIR(MASCARA));
    at(36); ADIR(MASCARA, &LISTA);
    at(37); NA = static_cast<double>(ADIR(MASCARA));
    at(42); QOUT({"INICIO ========================="});
    at(44); N = 1.0;
    while (at(44), N.number() <= NA.number()) {
        at(45); QOUT({"-----> "});
        at(46); QQOUT({frame::element(LISTA.list(), N.number())});
        at(44); N = N.number() + 1;
    }
    at(49); QOUT({"============================= FIM"});
    at(54); QOUT({" "});
    at(55); QOUT({" "});
    at(57); N = 1.0;
    while (at(57), N.number() <= NA.number()) {
        at(58); ATUAL = frame::element(LISTA.list(), N.number());
        at(59); NOVO = frame::join(SUBSTR(ATUAL, 7.0, 2.0), SUBSTR(ATUAL, 10.0, 10.0));
        at(60); QOUT({ATUAL});
        at(61); QQOUT({" -> "});
        at(62); QQOUT({NOVO});
        at(64); FRENAME(ATUAL, NOVO);
        at(57); N = N.number() + 1;
    }
    at(72); return frame::Empty{};
}

}  // namespace app
