/*
 * Describes, for each collection, which window control shows which table column. costruisci lists
 * a collection's bindings through small builders, and LegamiCollezione builds all the lists once,
 * on first use, and hands out references to them. StatoMostrato then turns a stored value into the
 * state of a control: a check state, a slider position or a button number, with -1 for no button.
 * Collection indices start at 1, and the lookups answer one out of range with an empty list, an
 * empty name, zero or null.
 */
#include "entry/legami.h"

#include "core/collezioni.h"
#include "entry/conversioni.h"

#include <qnamespace.h>

#include <algorithm>

#include <array>

namespace {

// Number of text boxes per collection index, parallel to nomiCaselle; slot 0 is a filler.
// costruisci derives the last box from here, so changing a count also changes which columns are
// bound.
const std::array<int, 13> caselle = {0, 8, 9, 6, 5, 7, 6, 5, 13, 2, 8, 5, 15};

const std::array<const char*, 13> nomiCaselle = {
    "",          "txtCanzoni",  "txtFilm",     "txtGiochi",  "txtCartoline",
    "txtMonete", "txtBolli",    "txtTelefono", "txtRubrica", "txtKinder",
    "txtLibri",  "txtImmagini", "txtFumetti"};

Legame legame(TipoLegame tipo, const QString& colonna) {
    Legame l;
    l.tipo = tipo;
    l.colonna = colonna;
    return l;
}

Legame id() {
    return legame(TipoLegame::Id, QStringLiteral("id"));
}

Legame spunta(const char* colonna, const char* controllo, bool tollerante = false) {
    Legame l = legame(TipoLegame::Spunta, QString::fromUtf8(colonna));
    l.controllo = QString::fromUtf8(controllo);
    l.tollerante = tollerante;
    return l;
}

Legame valutazione(const char* controllo, const char* etichetta, bool tollerante = false) {
    Legame l = legame(TipoLegame::Valutazione, QStringLiteral("giudizio"));
    l.controllo = QString::fromUtf8(controllo);
    l.etichetta = QString::fromUtf8(etichetta);
    l.tollerante = tollerante;
    return l;
}

// A stored code found in the list selects its button; any other value selects bottoneRipiego,
// where -1 stands for no button.
Legame supporto(const char* controllo, int bottoni, std::vector<CodiceBottone> codici,
                int bottoneRipiego, const QString& codiceRipiego, bool tollerante = false) {
    Legame l = legame(TipoLegame::Supporto, QStringLiteral("supporto"));
    l.controllo = QString::fromUtf8(controllo);
    l.bottoni = bottoni;
    l.codici = std::move(codici);
    l.bottoneRipiego = bottoneRipiego;
    l.codiceRipiego = codiceRipiego;
    l.tollerante = tollerante;
    return l;
}

// Button 0 stands for true, button 1 for false or Null.
Legame coppia(const char* colonna, const char* controllo) {
    Legame l = legame(TipoLegame::CoppiaVerita, QString::fromUtf8(colonna));
    l.controllo = QString::fromUtf8(controllo);
    l.bottoni = 2;
    return l;
}

Legame genere(const char* controllo, int bottoni) {
    Legame l = legame(TipoLegame::Genere, QStringLiteral("genere"));
    l.controllo = QString::fromUtf8(controllo);
    l.bottoni = bottoni;
    return l;
}

// Text boxes from..to of a collection, each bound to the column after it in the table.
void aggiungiCaselle(std::vector<Legame>& out, int indice, int da, int a, bool tollerante = false) {
    const auto& schema = SchemaCollezione(indice);
    for (int k = da; k <= a; ++k) {
        // Box k takes schema column k + 1, so box 0 takes the second column and the schema must
        // hold at least a + 2 columns.
        Legame l = legame(TipoLegame::Casella, schema[static_cast<size_t>(k) + 1].Name);
        l.casella = k;
        // All boxes of a collection share this name; casella tells them apart.
        l.controllo = NomeCaselle(indice);
        l.tollerante = tollerante;
        out.push_back(l);
    }
}

std::vector<Legame> costruisci(int indice) {
    using namespace CodiceSupporto;
    std::vector<Legame> l;
    const int ultima = caselle[static_cast<size_t>(indice)] - 1;
    switch (indice) {
    case colCanzoni:
        l.push_back(id());
        aggiungiCaselle(l, indice, 0, ultima);
        l.push_back(valutazione("sliderCanz", "lblGiudizioCanzone"));
        // The list is not in button order: Mp3 is button 0, CD 1, Cassetta 2 and Vinile 3. An
        // unlisted code shows no button.
        l.push_back(
            supporto("Option2", 4, {{Cassetta, 2}, {CD, 1}, {Mp3, 0}, {Vinile, 3}}, -1, Vinile));
        l.push_back(genere("OptionGenereCanzone", 8));
        break;
    case colFilm:
        l.push_back(id());
        aggiungiCaselle(l, indice, 0, 6);
        // Only boxes 7 and 8 carry the tolerant flag, so the range is split. The bounds are
        // written out, not taken from ultima: a new box count in caselle must be matched here.
        aggiungiCaselle(l, indice, 7, 8, true);
        l.push_back(valutazione("SliderFilm", "lblGiudizioFilm", true));
        // Only VHS is listed, so any other stored code, and Null as well, shows button 1.
        l.push_back(supporto("Option5", 2, {{VHS, 0}}, 1, DVD, true));
        l.push_back(spunta("riscrivibile", "CheckFilm", true));
        l.push_back(spunta("b/n", "CheckBiancoNero", true));
        l.push_back(genere("OptionGenereFilm", 11));
        break;
    case colVideoGiochi:
        aggiungiCaselle(l, indice, 0, ultima);
        l.push_back(id());
        l.push_back(valutazione("SliderGiochi", "lblGiudizioGiochi"));
        l.push_back(supporto("Option6", 2, {{Consolle, 0}}, 1, PC));
        l.push_back(genere("OptionGenereGame", 7));
        break;
    case colCartoline:
        l.push_back(id());
        aggiungiCaselle(l, indice, 0, ultima);
        l.push_back(spunta("visita_di_persona", "CheckCartoline"));
        break;
    case colMonete:
        aggiungiCaselle(l, indice, 0, ultima);
        l.push_back(id());
        break;
    case colFrancobolli:
        aggiungiCaselle(l, indice, 0, ultima);
        l.push_back(id());
        l.push_back(spunta("timbrato", "CheckBolli"));
        l.push_back(spunta("integro", "CheckBolli2"));
        break;
    case colSchedeTelefoniche:
        aggiungiCaselle(l, indice, 0, ultima);
        l.push_back(id());
        l.push_back(spunta("solo_collezione", "CheckTelefono"));
        break;
    case colRubrica:
        aggiungiCaselle(l, indice, 0, ultima);
        l.push_back(id());
        l.push_back(coppia("male", "OptionSex"));
        break;
    case colOviniKinder: {
        l.push_back(id());
        aggiungiCaselle(l, indice, 0, ultima);
        // The binding names no column; numbered names such as nome_personaggio_1 come from
        // ColonnaNomePersonaggio.
        Legame k = legame(TipoLegame::Kinder, {});
        k.controllo = QStringLiteral("ListKinder");
        l.push_back(k);
        break;
    }
    case colLibri:
        l.push_back(id());
        aggiungiCaselle(l, indice, 0, ultima);
        l.push_back(valutazione("SliderLibri", "lblGiudizioLibri"));
        break;
    case colImmagini:
        l.push_back(id());
        aggiungiCaselle(l, indice, 0, ultima);
        break;
    case colFumetti:
        l.push_back(id());
        aggiungiCaselle(l, indice, 0, ultima);
        l.push_back(coppia("edizione_originale", "OptionFumetto"));
        break;
    default:
        break;
    }
    return l;
}

} // namespace

const std::vector<Legame>& LegamiCollezione(int indice) {
    // Built once and never changed afterwards, so the references, and the pointers from
    // LegamePerControllo, stay valid until static objects are destroyed at exit. costruisci must
    // not call back into this function, since re-entering the initialisation of a static is
    // undefined.
    static const std::array<std::vector<Legame>, 13> tabelle = [] {
        std::array<std::vector<Legame>, 13> t;
        for (int i = 1; i <= NumeroCollezioni; ++i)
            t[static_cast<size_t>(i)] = costruisci(i);
        return t;
    }();
    static const std::vector<Legame> vuoto;
    return indice >= 1 && indice <= NumeroCollezioni ? tabelle[static_cast<size_t>(indice)] : vuoto;
}

const Legame* LegamePerControllo(int indice, const QString& controllo) {
    // Text boxes are left out because their shared name would match only the first one.
    for (const Legame& l : LegamiCollezione(indice))
        if (l.tipo != TipoLegame::Casella && l.controllo == controllo)
            return &l;
    return nullptr;
}

int NumeroCaselle(int indice) {
    return indice >= 1 && indice <= NumeroCollezioni ? caselle[static_cast<size_t>(indice)] : 0;
}

QString NomeCaselle(int indice) {
    return indice >= 1 && indice <= NumeroCollezioni
               ? QString::fromUtf8(nomiCaselle[static_cast<size_t>(indice)])
               : QString();
}

QString ColonnaNomePersonaggio(int i) {
    return QStringLiteral("nome_personaggio_%1").arg(i);
}

QString ColonnaPossedutoPersonaggio(int i) {
    return QStringLiteral("posseduto_personaggio_%1").arg(i);
}

bool Spuntato(const QVariant& memorizzato) {
    return memorizzato.isValid() && !memorizzato.isNull() && memorizzato.toBool();
}

int StatoMostrato(const Legame& l, const QVariant& memorizzato) {
    switch (l.tipo) {
    case TipoLegame::Spunta:
        return Spuntato(memorizzato) ? Qt::Checked : Qt::Unchecked;
    case TipoLegame::Valutazione:
        return std::clamp(ValutazioneDaValore(memorizzato), 0, MassimoGiudizio);
    case TipoLegame::Supporto: {
        // Both sides are lowercased, so letter case in the stored code does not matter.
        const QString codice = TestoCampo(memorizzato).toLower();
        for (const CodiceBottone& c : l.codici)
            if (codice == c.codice.toLower())
                return c.bottone;
        return l.bottoneRipiego;
    }
    case TipoLegame::CoppiaVerita:
        return Spuntato(memorizzato) ? 0 : 1;
    case TipoLegame::Genere: {
        // toInt turns Null into 0, which would select the first genre button.
        if (!memorizzato.isValid() || memorizzato.isNull())
            return -1;
        const int g = memorizzato.toInt();
        // With the 8 buttons of the songs, 7 selects the last one and 8 gives -1.
        return g >= 0 && g < l.bottoni ? g : -1;
    }
    default:
        return -1;
    }
}
