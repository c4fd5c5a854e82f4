/*
 * Turns the display text into numbers and back, and applies each key to the display and the
 * pending operation. A computing key reads Display through ValoreDisplay, works on doubles and
 * writes the result with TestoNumero, so the operand being entered lives in Display alone. When
 * calcola returns nothing, MostraErrore resets the whole state. NuovoNumero decides whether a
 * digit replaces or extends the display, DopoOperatore whether an operator key computes or only
 * replaces the sign. A caller whose text can be edited elsewhere must pass it to Digitato before
 * the key.
 */
#include "calculator/calcolatrice.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace calc {

namespace {

bool cifra(QChar c) {
    return c >= u'0' && c <= u'9';
}

// One operation of the keys "+", "-", "*", "/" and "%" ("%" is the remainder of the
// division); nothing when an operand or the result is no finite number, or on a zero divisor.
std::optional<double> calcola(double primo, const QString& operatore, double secondo) {
    if (!std::isfinite(primo) || !std::isfinite(secondo))
        return std::nullopt;
    double risultato = secondo;
    if (operatore == u"+")
        risultato = primo + secondo;
    else if (operatore == u"-")
        risultato = primo - secondo;
    else if (operatore == u"*")
        risultato = primo * secondo;
    else if (operatore == u"/" || operatore == u"%") {
        if (secondo == 0)
            return std::nullopt;
        risultato = operatore == u"/" ? primo / secondo : std::fmod(primo, secondo);
    }
    // Finite operands can still overflow, as 1E+308 * 10 does.
    if (!std::isfinite(risultato))
        return std::nullopt;
    return risultato;
}

} // namespace

// Stops at the first character that does not fit, so "12abc" is worth 12 and a lone "-" is worth
// 0. The parts are rebuilt into plain ASCII for from_chars, which ignores the locale but accepts
// no leading "+"; the sign is therefore kept apart and applied at the end.
double ValoreDisplay(QStringView testo) {
    const qsizetype n = testo.size();
    qsizetype i = 0;
    bool negativo = false;
    if (i < n && (testo[i] == u'+' || testo[i] == u'-')) {
        negativo = testo[i] == u'-';
        ++i;
    }
    std::string mantissa;
    int cifreIntere = 0;
    while (i < n && cifra(testo[i])) {
        mantissa += char(testo[i++].unicode());
        ++cifreIntere;
    }
    std::string decimali;
    if (i < n && testo[i] == u'.') {
        ++i;
        while (i < n && cifra(testo[i]))
            decimali += char(testo[i++].unicode());
    }
    if (mantissa.empty() && decimali.empty())
        return 0;

    long esponente = 0;
    if (i < n && (testo[i] == u'e' || testo[i] == u'E')) {
        qsizetype j = i + 1;
        bool esponenteNegativo = false;
        if (j < n && (testo[j] == u'+' || testo[j] == u'-')) {
            esponenteNegativo = testo[j] == u'-';
            ++j;
        }
        // An exponent without digits is ignored: "1E+", which Indietro can leave of "1E+16", reads
        // as 1.
        if (j < n && cifra(testo[j])) {
            // Far beyond any double: saturating keeps the arithmetic below safe.
            while (j < n && cifra(testo[j])) {
                esponente = std::min(esponente * 10 + (testo[j].unicode() - u'0'), 100000L);
                ++j;
            }
            if (esponenteNegativo)
                esponente = -esponente;
        }
    }

    std::string numero = (mantissa.empty() ? std::string("0") : mantissa);
    if (!decimali.empty()) {
        numero += '.';
        numero += decimali;
    }
    numero += 'e';
    numero += std::to_string(esponente);
    double valore = 0;
    const auto letto = std::from_chars(numero.data(), numero.data() + numero.size(), valore);
    // from_chars leaves valore untouched here and does not tell too large from too small.
    if (letto.ec == std::errc::result_out_of_range) {
        // Decimal position of the first significant digit decides overflow or underflow.
        const std::string tutte = mantissa + decimali;
        const auto primo = tutte.find_first_not_of('0');
        if (primo == std::string::npos) {
            valore = 0;
        } else {
            // For "0.001e400", primo is 3 and cifreIntere 1: 1 - 3 - 1 + 400 = 397, so the value
            // is infinite. "1e-400" gives -400 and reads as 0.
            const long posizione = cifreIntere - static_cast<long>(primo) - 1 + esponente;
            valore = posizione > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    return negativo ? -valore : valore;
}

QString TestoNumero(double valore) {
    // Negative zero compares equal too, so "-0" is never shown.
    if (valore == 0)
        return QStringLiteral("0");
    char buffer[64];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    const auto scritto =
        std::to_chars(buffer, buffer + sizeof buffer, valore, std::chars_format::general, 15);
    QString testo = QString::fromLatin1(buffer, scritto.ptr - buffer);
    testo.replace(u'e', u'E');
    return testo;
}

void Calcolatrice::Digitato(const QString& testo) {
    // An unchanged text must leave DopoOperatore set, or a second operator key in a row would
    // compute instead of replacing the first.
    if (testo == Display)
        return;
    Display = testo;
    DopoOperatore = false;
}

// Expects c from 0 to 9. A lone "0" is dropped first, so no leading zeros build up.
void Calcolatrice::Cifra(int c) {
    if (Display == u"0")
        Display.clear();
    if (NuovoNumero) {
        Display.clear();
        NuovoNumero = false;
    }
    Errore = false;
    DopoOperatore = false;
    Display += QChar(u'0' + c);
}

void Calcolatrice::Punto() {
    // After an operator the display holds the first operand: the point begins the second.
    if (Errore || DopoOperatore) {
        Display = QStringLiteral("0.");
        Errore = false;
        DopoOperatore = false;
        // Otherwise the next digit would wipe the "0." just shown.
        NuovoNumero = false;
        return;
    }
    if (!Display.contains(u'.'))
        Display += u'.';
}

void Calcolatrice::TastoOperatore(const QString& segno) {
    if (Errore)
        return;
    if (DopoOperatore) {
        Operatore = segno;
        return;
    }
    double primo = ValoreDisplay(Display);
    // The old Operatore is applied before segno replaces it: in 2 + 3 * 4 =, the "*" key computes
    // 5 and "=" then gives 20.
    if (OperazioneInSospeso) {
        SecondoOperando = primo;
        const auto risultato = calcola(PrimoOperando, Operatore, SecondoOperando);
        if (!risultato) {
            MostraErrore();
            return;
        }
        primo = *risultato;
    } else if (!std::isfinite(primo)) {
        MostraErrore();
        return;
    }
    PrimoOperando = primo;
    Operatore = segno;
    OperazioneInSospeso = true;
    DopoOperatore = true;
    NuovoNumero = true;
    Display = TestoNumero(primo);
}

void Calcolatrice::Uguale() {
    if (Errore)
        return;
    NuovoNumero = true;
    DopoOperatore = false;
    if (Operatore.isEmpty())
        return;
    // PrimoOperando and Operatore stay, so a further "=" applies them to the result on show: 2 + 3
    // gives 5, then 7, then 9.
    OperazioneInSospeso = false;
    SecondoOperando = ValoreDisplay(Display);
    const auto risultato = calcola(PrimoOperando, Operatore, SecondoOperando);
    if (risultato)
        Display = TestoNumero(*risultato);
    else
        MostraErrore();
}

void Calcolatrice::Radice() {
    if (Errore)
        return;
    NuovoNumero = true;
    // The root counts as an entered operand: 9 + sqrt = takes 3 as the second operand and gives
    // 12.
    DopoOperatore = false;
    const double valore = ValoreDisplay(Display);
    if (valore < 0)
        MostraErrore();
    else
        MostraRisultato(std::sqrt(valore));
}

void Calcolatrice::Reciproco() {
    if (Errore)
        return;
    const double valore = ValoreDisplay(Display);
    // Zero leaves the display and the flags as they were, without an error.
    if (valore == 0)
        return;
    DopoOperatore = false;
    // 1 over a magnitude beyond a double would show 0, as if it had been computed.
    if (std::isfinite(valore))
        MostraRisultato(1 / valore);
    else
        MostraErrore();
}

void Calcolatrice::CambiaSegno() {
    if (Errore)
        return;
    DopoOperatore = false;
    // NuovoNumero is left alone, so digits can go on after the sign: 12, +/-, 3 gives -123.
    MostraRisultato(-ValoreDisplay(Display));
}

void Calcolatrice::Indietro() {
    if (Errore) {
        AzzeraNumero();
        return;
    }
    DopoOperatore = false;
    if (Display.size() <= 1)
        Display = QStringLiteral("0");
    else
        Display.chop(1);
}

void Calcolatrice::Azzera() {
    *this = Calcolatrice();
    // The "0" on show is a number being entered, so "." goes on from it.
    NuovoNumero = false;
}

void Calcolatrice::AzzeraNumero() {
    Display = QStringLiteral("0");
    // The 0 now counts as the second operand, while the pending operation is kept.
    DopoOperatore = false;
    if (Errore) {
        Errore = false;
        NuovoNumero = false;
    }
}

void Calcolatrice::MostraConversione(const QString& testo) {
    // The conversion has read "Errore" as 0; its result must not replace the error.
    if (Errore)
        return;
    if (!testo.isEmpty()) {
        Display = testo;
        DopoOperatore = false;
    }
    NuovoNumero = true;
}

void Calcolatrice::MostraRisultato(double risultato) {
    if (std::isfinite(risultato))
        Display = TestoNumero(risultato);
    else
        MostraErrore();
}

// A computation without a result ends the pending operation too: nothing goes on from it.
void Calcolatrice::MostraErrore() {
    *this = Calcolatrice();
    // Must follow the reset, which also sets NuovoNumero so that the next digit clears this text.
    Display = TestoErrore;
    Errore = true;
}

} // namespace calc
