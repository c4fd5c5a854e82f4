/*
 * Prints records one to a page, either the whole record set or just the current record, in several
 * copies. The public functions check that there is something to print, then pass a job to esegui,
 * which starts it, runs it and either ends or cancels it. Inside the job pagina draws each record:
 * frames, labelled fields, then the picture. Pictures that could not be read are gathered in one
 * list along the way and attached to the result, from which MessaggioStampa makes the text for the
 * user.
 */
#include "printing/stampe.h"

#include "core/collezioni.h"
#include "core/impostazioni.h"
#include "core/utilita.h"
#include "core/valore.h"
#include "entry/conversioni.h"

#include <QImageReader>
#include <QLocale>

#include <algorithm>

using printer::Superficie;

namespace {

// This one is a column handed to Tab; the values below are a margin and positions in the surface's
// own measure.
constexpr int ColonnaEtichetta = 10;
constexpr qint32 MargineDestro = 10;
constexpr double XImmagine = 35;
constexpr double XPiede = 165;
constexpr double YPiede = 265;

// How a picture field behaves when its file is missing: under Collezione the path is printed as
// text, under Record the field is left out altogether.
enum class RegolaImmagine { Collezione, Record };

// A value as the page shows it: numbers and dates in the user's regional form.
QString testoValore(const QVariant& v) {
    if (v.typeId() == QMetaType::Double) {
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3 with the user's
        // decimal sign. Without the group separator, 1234.5 stays in one piece.
        return l.toString(v.toDouble(), 'g', 15);
    }
    return TestoCampo(v);
}

bool stampaImmagini() {
    return ValoreNumerico(LeggiImpostazione(ChiaveStampaImage)) == 1;
}

int intero16(const QVariant& v) {
    // Rounded first, then checked against the 16-bit range: 40000 gives -1.
    const double d = ArrotondaPari(v.toDouble());
    return d >= -32768 && d <= 32767 ? static_cast<int>(d) : -1;
}

// The picture of a path, or a null image (noted in `omesse`) when its file cannot be read.
QImage leggiImmagine(const QString& percorso, QStringList& omesse) {
    QImageReader lettore(percorso.trimmed());
    QImage figura = lettore.read();
    // Each path is noted once, even when several copies or records use the same picture.
    if (figura.isNull() && !omesse.contains(percorso))
        omesse << percorso;
    return figura;
}

// Draws one record on the current page without moving the record set. A picture that was read
// takes the place of its field's label and path, and is drawn after all the text.
void pagina(Superficie& s, dao::Recordset& rs, int indice, RegolaImmagine regola,
            const CaratteriStampa& c, QStringList& omesse) {
    DisegnaCornice(s, 5, 5, 3);
    DisegnaCornice(s, 8, 8, 1);
    s.CurrentY = 10;
    QImage figura;
    // Leaves the surface in the values font with the position just after the label, ready for the
    // value.
    const auto etichetta = [&](const QString& nome) {
        s.setFont(c.Campi);
        s.Tab(ColonnaEtichetta);
        s.Print(nome + QStringLiteral(":   "), false);
        s.setFont(c.Valori);
    };
    const int colonne = rs.FieldCount();
    // The first and the last column are not printed: of six columns, those with index 1 to 4
    // appear.
    for (int i = 1; i < colonne - 1; ++i) {
        dao::Field& campo = rs.Fields(i);
        const QString nome = campo.Name().toLower();
        const QVariant v = campo.Value();
        const QString valore = testoValore(v);
        if (nome == QLatin1String("genere") && indice != 0) {
            etichetta(nome);
            // A null is printed as empty; converted to a number it would be 0 and be looked up
            // like a real one.
            s.Print(v.isNull() ? QString() : NomeGenere(intero16(v), indice), true);
            continue;
        }
        // A picture file that exists but cannot be read is left out: its path prints as
        // the field, as for a picture that is missing, and the rest of the job goes on.
        if (nome == QLatin1String("immagine") && stampaImmagini()) {
            const bool esiste = FileEsiste(valore);
            // Under the Record rule a value that contains a line end is not taken for a path and
            // prints as ordinary text.
            if (regola == RegolaImmagine::Record && !valore.contains(QStringLiteral("\r\n"))) {
                if (!esiste)
                    continue;
                figura = leggiImmagine(valore, omesse);
                if (!figura.isNull())
                    continue;
            } else if (regola == RegolaImmagine::Collezione && esiste) {
                figura = leggiImmagine(valore, omesse);
                if (!figura.isNull())
                    continue;
            }
        }
        etichetta(nome);
        // The left margin is the point where the label ended, so the wrapped lines of a long value
        // line up under its first line.
        StampaTestoACapo(s, valore, static_cast<qint32>(ArrotondaPari(s.CurrentX)), MargineDestro);
    }
    if (!figura.isNull()) {
        s.Print(QString(), true);
        s.Print(QString(), true);
        s.CurrentX = XImmagine;
        s.PaintPicture(figura, s.CurrentX, s.CurrentY);
    }
}

// An unforeseen result falls through to the printer error, so it can never pass for a success.
RisultatoStampa daEsito(printer::Esito e) {
    switch (e) {
    case printer::Esito::Ok:
        return {};
    case printer::Esito::NessunaStampante:
        return {EsitoStampa::NessunaStampante, {}, {}};
    case printer::Esito::ImmagineNonValida:
        return {EsitoStampa::ImmagineNonValida, {}, {}};
    case printer::Esito::ErroreStampante:
        break;
    }
    return {EsitoStampa::ErroreStampante, {}, {}};
}

// Runs a job and drops it on the first failure, so no part of it is left printed.
template <typename Lavoro> RisultatoStampa esegui(Superficie& s, Lavoro&& lavoro) {
    // When the job cannot start, the work is not run and there is nothing to cancel.
    RisultatoStampa r = daEsito(s.Inizia());
    if (r.Esito != EsitoStampa::Ok)
        return r;
    try {
        r = lavoro();
    } catch (const std::exception& e) {
        // An exception from reading the records is turned into a result here, so that the job is
        // still cancelled below and the caller gets the text of the error.
        r = {EsitoStampa::ErroreDati, QString::fromUtf8(e.what()), {}};
    }
    if (r.Esito == EsitoStampa::Ok)
        r = daEsito(s.EndDoc());
    else
        s.Annulla();
    return r;
}

// The record set returns to its record whatever happens, since the entry window's next
// save writes the page into the current record.
class RitornoPosizione {
public:
    // Takes the position on construction, so callers first make sure that there is a current
    // record.
    explicit RitornoPosizione(dao::Recordset& rs) : m_rs(rs), m_segno(rs.Bookmark()) {}
    ~RitornoPosizione() {
        // A destructor that throws would end the program, so a failure to go back is swallowed.
        try {
            m_rs.setBookmark(m_segno);
        } catch (const std::exception&) {
        }
    }
    RitornoPosizione(const RitornoPosizione&) = delete;
    RitornoPosizione& operator=(const RitornoPosizione&) = delete;

private:
    dao::Recordset& m_rs;
    qint64 m_segno;
};

bool senzaRecordCorrente(dao::Recordset& rs) {
    return rs.RecordCount() == 0 || rs.EOF() || rs.BOF();
}

RisultatoStampa tuttiIRecord(Superficie& s, dao::Recordset& rs, int indice, int copie,
                             const CaratteriStampa& c) {
    if (senzaRecordCorrente(rs))
        return {EsitoStampa::NessunRecord, {}, {}};
    // Declared before the job so that the position is restored on every way out, after a failure
    // too.
    RitornoPosizione ritorno(rs);
    QStringList omesse;
    RisultatoStampa esito = esegui(s, [&]() -> RisultatoStampa {
        printer::Carattere piede{QStringLiteral("courier"), 10, false, false};
        // A DAO record set may count only the records visited so far; going to the end first makes
        // the total in the footer right from the first page.
        rs.MoveLast();
        int n = 0;
        for (int copia = 0; copia < copie; ++copia) {
            rs.MoveFirst();
            while (!rs.EOF()) {
                ++n;
                pagina(s, rs, indice, RegolaImmagine::Collezione, c, omesse);
                if (LeggiImpostazione(ChiaveStampaRecord) == QLatin1String("1")) {
                    s.CurrentY = YPiede;
                    const int m = rs.RecordCount();
                    const QString testo = QStringLiteral("Record %1 di %2").arg(n).arg(m);
                    // With three records and two copies the pages read 1, 2, 3 and again 1, 2, 3,
                    // because the counter restarts once it reaches the total.
                    if (n == m)
                        n = 0;
                    s.CurrentX = XPiede;
                    s.setFont(piede);
                    s.Print(testo, true);
                }
                // Returning the failure makes esegui cancel the whole job, the pages already drawn
                // included.
                if (RisultatoStampa r = daEsito(s.NewPage()); r.Esito != EsitoStampa::Ok)
                    return r;
                rs.MoveNext();
            }
        }
        return {};
    });
    // Set after esegui, because the result of a successful EndDoc replaces the job's own and
    // carries an empty list.
    esito.ImmaginiOmesse = omesse;
    return esito;
}

} // namespace

namespace {

// Names the pictures a print went through without: how many, and the first few.
QString immaginiOmesse(const QStringList& omesse) {
    if (omesse.isEmpty())
        return {};
    return ElencoOmessi(omesse.size() == 1
                            ? QStringLiteral("Stampa eseguita senza 1 immagine non leggibile "
                                             "(al suo posto è stampato il percorso):")
                            : QStringLiteral("Stampa eseguita senza %1 immagini non leggibili "
                                             "(al loro posto è stampato il percorso):")
                                  .arg(omesse.size()),
                        omesse);
}

} // namespace

// Gives an empty text when all went well and no picture was left out, so there is nothing to show.
// Omitted pictures are mentioned only for a print that succeeded.
QString MessaggioStampa(const RisultatoStampa& r) {
    switch (r.Esito) {
    case EsitoStampa::Ok:
        return immaginiOmesse(r.ImmaginiOmesse);
    case EsitoStampa::NessunRecord:
        return QStringLiteral("Nessun record da stampare.");
    case EsitoStampa::NessunaStampante:
        return QStringLiteral("Nessuna stampante installata: impossibile stampare.");
    case EsitoStampa::ErroreStampante:
        return QStringLiteral("Errore della stampante: stampa annullata.");
    case EsitoStampa::ImmagineNonValida:
        return QStringLiteral("Impossibile leggere l'immagine \"%1\": stampa annullata.")
            .arg(r.Dettaglio);
    case EsitoStampa::ErroreDati:
        return QStringLiteral("Errore durante la lettura dei record: stampa annullata.\r%1")
            .arg(r.Dettaglio);
    }
    return {};
}

RisultatoStampa StampaCollezione(Superficie& s, dao::Recordset& rs, int indice, int copie,
                                 const CaratteriStampa& c) {
    return tuttiIRecord(s, rs, indice, copie, c);
}

RisultatoStampa StampaRicerca(Superficie& s, dao::Recordset* rs, int indice, int copie,
                              const CaratteriStampa& c) {
    // A null record set, as when there is no search result, is reported like an empty one.
    if (!rs)
        return {EsitoStampa::NessunRecord, {}, {}};
    return tuttiIRecord(s, *rs, indice, copie, c);
}

// Prints the current record once per copy, with no footer. The record set is never moved, so there
// is no position to restore.
RisultatoStampa StampaRecord(Superficie& s, dao::Recordset& rs, int indice, int copie,
                             const CaratteriStampa& c) {
    if (senzaRecordCorrente(rs))
        return {EsitoStampa::NessunRecord, {}, {}};
    QStringList omesse;
    RisultatoStampa esito = esegui(s, [&]() -> RisultatoStampa {
        for (int copia = 0; copia < copie; ++copia) {
            pagina(s, rs, indice, RegolaImmagine::Record, c, omesse);
            if (RisultatoStampa r = daEsito(s.NewPage()); r.Esito != EsitoStampa::Ok)
                return r;
        }
        return {};
    });
    esito.ImmaginiOmesse = omesse;
    return esito;
}
