#include "calculator/calcolatrice.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace calc {

namespace {

bool cifra(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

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
    if (letto.ec == std::errc::result_out_of_range) {
        // Decimal position of the first significant digit decides overflow or underflow.
        const std::string tutte = mantissa + decimali;
        const auto primo = tutte.find_first_not_of('0');
        if (primo == std::string::npos) {
            valore = 0;
        } else {
            const long posizione = cifreIntere - static_cast<long>(primo) - 1 + esponente;
            valore = posizione > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    return negativo ? -valore : valore;
}

QString TestoNumero(double valore) {
    if (valore == 0)
        return QStringLiteral("0");
    char buffer[64];
    const auto scritto =
        std::to_chars(buffer, buffer + sizeof buffer, valore, std::chars_format::general, 15);
    QString testo = QString::fromLatin1(buffer, scritto.ptr - buffer);
    testo.replace(u'e', u'E');
    return testo;
}

void Calcolatrice::Cifra(int c) {
    if (Display == u"0")
        Display.clear();
    if (NuovoNumero) {
        Display.clear();
        NuovoNumero = false;
    }
    Display += QChar(u'0' + c);
}

void Calcolatrice::Punto() {
    if (!Display.contains(u'.'))
        Display += u'.';
}

void Calcolatrice::TastoOperatore(const QString& segno) {
    PrimoOperando = ValoreDisplay(Display);
    Operatore = segno;
    Display.clear();
}

void Calcolatrice::Uguale() {
    NuovoNumero = true;
    SecondoOperando = ValoreDisplay(Display);
    double risultato = 0;
    if (Operatore == u"+")
        risultato = PrimoOperando + SecondoOperando;
    else if (Operatore == u"-")
        risultato = PrimoOperando - SecondoOperando;
    else if (Operatore == u"*")
        risultato = PrimoOperando * SecondoOperando;
    else if (Operatore == u"/" && SecondoOperando != 0)
        risultato = PrimoOperando / SecondoOperando;
    MostraRisultato(risultato);
}

void Calcolatrice::Radice() {
    NuovoNumero = true;
    const double valore = ValoreDisplay(Display);
    if (valore >= 0)
        MostraRisultato(std::sqrt(valore));
}

void Calcolatrice::Reciproco() {
    const double valore = ValoreDisplay(Display);
    if (valore != 0)
        MostraRisultato(1 / valore);
}

void Calcolatrice::CambiaSegno() {
    MostraRisultato(-ValoreDisplay(Display));
}

void Calcolatrice::Indietro() {
    if (Display.size() <= 1)
        Display = QStringLiteral("0");
    else
        Display.chop(1);
}

void Calcolatrice::Azzera() {
    Display = QStringLiteral("0");
}

void Calcolatrice::MostraConversione(const QString& testo) {
    if (!testo.isEmpty())
        Display = testo;
    NuovoNumero = true;
}

// A result beyond the range of a double leaves the display as it is and starts a new number.
void Calcolatrice::MostraRisultato(double risultato) {
    if (std::isfinite(risultato))
        Display = TestoNumero(risultato);
    else
        NuovoNumero = true;
}

} // namespace calc
