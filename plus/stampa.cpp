/*
 * Lays out a collection's records as text, rules and pictures by moving CurrentX and CurrentY over
 * an abstract surface. The two collection prints ask for the record count, fetch each record's
 * rows and write them through Print, PrintValore and Tab, which all share that position. Page
 * breaks within a record happen in Print alone, so every longer text has to reach the surface
 * through it. On a printer the job is closed with EndDoc at the end.
 */
#include "plus/stampa.h"

#include "plus/ambiente.h"
#include "plus/modello.h"

namespace {

// Record numbers and captions start a little in from the left edge.
constexpr double Rientro = 20;
// Counted in print columns, unlike Rientro, which is in the surface's own units.
constexpr int ColonnaValori = 30;
constexpr int LarghezzaColonnaTabella = 25;

bool Immagine(const RigaStampa& r) {
    return r.tipo.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0;
}

// A picture's file name: what follows the last folder separator (either kind, so paths
// written on any system read alike).
QString NomeFile(const QString& percorso) {
    // With no separator both searches give -1, so mid(0) returns the whole name;
    // "C:\foto\gatto.jpg" has its last one at 7 and gives "gatto.jpg".
    const qsizetype barra = std::max(percorso.lastIndexOf('\\'), percorso.lastIndexOf('/'));
    return percorso.mid(barra + 1);
}

} // namespace

void SuperficieStampa::Print(const QString& testo, bool fineRiga) {
    if (!testo.isEmpty()) {
        // Only a text that would cross the bottom edge starts a page; an empty one just moves the
        // position. Without the CurrentY > 0 test, a line taller than the page would first push
        // out a blank page.
        if (Stampante() && CurrentY > 0 && CurrentY + TextHeight() > ScaleHeight()) {
            const double x = CurrentX;
            const EsitoStampa e = NewPage();
            if (m_errore == EsitoStampa::Ok)
                m_errore = e;
            // The column is put back after the break, so a wrapped value goes on under its own
            // first line on the new page.
            CurrentX = x;
            CurrentY = 0;
        }
        disegnaTesto(CurrentX, CurrentY, testo);
        CurrentX += TextWidth(testo);
    }
    if (fineRiga) {
        CurrentX = 0;
        CurrentY += TextHeight();
    }
}

void SuperficieStampa::PrintValore(const QString& testo) {
    const double x0 = CurrentX;
    QString t = testo;
    // The pair is replaced first; otherwise one CR LF would count as two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    const QStringList righe = t.split('\n');
    bool prima = true;
    // Runs before each piece but breaks the line only from the second on, so the first stays
    // beside its caption and the caller ends the last line.
    auto aCapo = [&] {
        if (!prima) {
            Print({}, true);
            CurrentX = x0;
        }
        prima = false;
    };
    for (QString riga : righe) {
        if (riga.isEmpty()) {
            aCapo();
            continue;
        }
        while (!riga.isEmpty()) {
            aCapo();
            const double spazio = ScaleWidth() - CurrentX;
            qsizetype n = riga.size();
            // A column that starts too near the right edge (a wide table) gets no wrapping:
            // a character per line would help nobody.
            if (spazio >= 10 * LarghezzaColonna() && TextWidth(riga) > spazio) {
                // The longest start of the line that fits (at least one character).
                qsizetype entra = 1, fuori = riga.size();
                // Halving search: entra characters are taken to fit, fuori are too many. For 100
                // characters of which 40 fit, m runs 50, 25, 37, 43, 40, 41 and leaves entra at
                // 40.
                while (fuori - entra > 1) {
                    const qsizetype m = entra + (fuori - entra) / 2;
                    (TextWidth(riga.left(m)) <= spazio ? entra : fuori) = m;
                }
                n = entra;
                // The search starts at the first character that did not fit, so a blank right
                // there counts too. The blank stays at the end of the piece: "ciao mondo" with
                // room for 6 splits into "ciao " and "mondo". With no blank after the first
                // character the word itself is cut.
                const qsizetype blank = riga.lastIndexOf(' ', n);
                if (blank > 0 && n < riga.size())
                    n = blank + 1;
            }
            Print(riga.left(n), false);
            riga = riga.mid(n);
        }
    }
}

void SuperficieStampa::Tab(int colonna) {
    const double x = (colonna - 1) * LarghezzaColonna();
    // The small margin keeps a rounding difference from being taken for a position past the
    // column, which would cost a line.
    if (CurrentX > x + 1e-9)
        Print({}, true);
    CurrentX = x;
}

void SuperficieStampa::Linea(double x, double x2) {
    disegnaLinea(x, CurrentY, x2);
}

qint32 NumeroRecordStampa(qint32 idCollezione) {
    return ContaRecord(idCollezione);
}

std::vector<RigaStampa> RigheRecord(qint32 idCollezione, qint32 numeroRecord) {
    std::vector<RigaStampa> out;
    // The inner join yields a row only for fields that have a value row in this record.
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select c.nome, c.etichetta, c.tipo, v.valore from valori v inner join "
                       "campi c on c.id = v.id_campo where c.id_collezione=? and "
                       "v.numerorecord=? order by c.nome"),
        {idCollezione, numeroRecord});
    for (; !rs->EOF(); rs->MoveNext())
        out.push_back({rs->Fields(0).Value().toString(), rs->Fields(1).Value().toString(),
                       rs->Fields(2).Value().toString(), rs->Fields(3).Value().toString()});
    return out;
}

QString EtichettaStampa(const RigaStampa& riga) {
    return riga.etichetta.isEmpty() ? riga.nome : riga.etichetta;
}

void StampaLineaOrizzontale(SuperficieStampa& target, double x) {
    target.Linea(x, target.ScaleWidth());
}

void AllineaTestoADestra(SuperficieStampa& target, const QString& testo) {
    target.CurrentX = target.ScaleWidth() - target.TextWidth(testo);
}

EsitoStampa StampaCollezioneSchede(SuperficieStampa& target, qint32 idCollezione, bool immagini,
                                   bool numeroRecord) {
    const qint32 n = NumeroRecordStampa(idCollezione);
    for (qint32 i = 1; i <= n; ++i) {
        if (numeroRecord) {
            const QString testo = QStringLiteral("Record %1 di %2").arg(i).arg(n);
            AllineaTestoADestra(target, testo);
            target.Print(testo);
            StampaLineaOrizzontale(target, Rientro);
        }
        target.Print({});
        for (const RigaStampa& r : RigheRecord(idCollezione, i)) {
            target.CurrentX = Rientro;
            target.Print(EtichettaStampa(r) + ':', false);
            target.Tab(ColonnaValori);
            if (immagini && Immagine(r) && !r.valore.isEmpty()) {
                if (const auto altezza = target.Immagine(r.valore)) {
                    // Drawing the picture is not counted on to move the position, so its height is
                    // added here, before the line is ended.
                    target.CurrentY += *altezza;
                    target.Print({});
                    continue;
                }
            }
            target.PrintValore(r.valore);
            target.Print({});
        }
        // The preview stops after its first record; a printer closes the page, also after the last
        // record, where EndDoc adds no empty one.
        if (!target.Stampante())
            return EsitoStampa::Ok;
        if (const EsitoStampa e = target.NewPage(); e != EsitoStampa::Ok)
            return e;
    }
    return target.Stampante() ? target.EndDoc() : EsitoStampa::Ok;
}

EsitoStampa StampaCollezioneTabulare(SuperficieStampa& target, qint32 idCollezione) {
    const qint32 n = NumeroRecordStampa(idCollezione);
    for (qint32 i = 1; i <= n; ++i) {
        const std::vector<RigaStampa> righe = RigheRecord(idCollezione, i);
        if (i == 1) {
            for (size_t k = 0; k < righe.size(); ++k) {
                target.Print(EtichettaStampa(righe[k]), false);
                // Columns start at print positions 1, 25, 50, 75 and so on; a value that runs past
                // the next start sends the following column to the next line.
                target.Tab(LarghezzaColonnaTabella * int(k + 1));
            }
            target.Print({});
            StampaLineaOrizzontale(target, 0);
            target.Print({});
        }
        for (size_t k = 0; k < righe.size(); ++k) {
            const RigaStampa& r = righe[k];
            target.PrintValore(Immagine(r) ? NomeFile(r.valore) : r.valore);
            target.Tab(LarghezzaColonnaTabella * int(k + 1));
        }
        target.Print({});
    }
    return target.Stampante() ? target.EndDoc() : EsitoStampa::Ok;
}

EsitoStampa StampaTestoRecord(SuperficieStampa& target, const QString& testo) {
    // Returns before EndDoc, so no job is opened or closed for an empty text.
    if (testo.isEmpty())
        return EsitoStampa::Ok;
    target.Print({});
    QString righe = testo;
    righe.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& riga : righe.split(QLatin1Char('\n'))) {
        target.PrintValore(riga);
        target.Print({});
    }
    return target.EndDoc();
}
