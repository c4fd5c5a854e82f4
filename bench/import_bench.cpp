// Importing a delimited file into the books collection, against the engine inserting the same
// rows of the same file in one transaction (target: within 2x at 100,000 rows). The import
// streams its file: BM_PiccoMemoria runs it in a child process at 100,000 and 1,000,000 rows
// and reports the child's peak resident memory, which must not grow with the file.
// The address book: a body of 160,000 lines without separators is one contact that runs to
// the end of the file; BM_RubricaSenzaSeparatori reads and stores it, BM_DelimitatoStessiByte
// imports the same bytes as a delimited file (160,000 records); target: the first within 2x
// of the second. BM_PiccoMemoriaRubrica and BM_PiccoMemoriaRigaInfinita show peak memory
// flat for an address book of 1,000,000 contacts and for 100 MB of short fields with no line
// end at all (passed over at the line bound).

#include "bench/figlio.h"
#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "exchange/importadelimitato.h"
#include "exchange/importarecord.h"
#include "exchange/importarighe.h"
#include "exchange/importarubrica.h"
// The layer's collation and functions, registered on the bare connection too.
#include "platform/dao_p.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

const QStringList Colonne = {"titolo", "autore", "editore", "anno", "isbn", "collana", "riassunto"};

QTemporaryDir& cartella() {
    static QTemporaryDir dir;
    return dir;
}

// A semicolon file of books, made once per size.
QString file(qint64 righe) {
    static std::map<qint64, QString> fatti;
    QString& percorso = fatti[righe];
    if (!percorso.isEmpty())
        return percorso;
    percorso = cartella().path() + QStringLiteral("/libri_%1.txt").arg(righe);
    QFile f(percorso);
    f.open(QIODevice::WriteOnly);
    f.write(Colonne.join(';').toUtf8() + "\r\n");
    QByteArray blocco;
    for (qint64 i = 0; i < righe; ++i) {
        blocco += QStringLiteral("Titolo del libro %1;Autore %2;Editore %3;%4;88-%5;Collana "
                                 "%6;Un riassunto di qualche parola, con accenti: è più così.\r\n")
                      .arg(i)
                      .arg(i % 997)
                      .arg(i % 101)
                      .arg(1900 + i % 120)
                      .arg(i)
                      .arg(i % 13)
                      .toUtf8();
        if (blocco.size() > (1 << 20)) {
            f.write(blocco);
            blocco.clear();
        }
    }
    f.write(blocco);
    return percorso;
}

QString nuovoDatabase() {
    static int n = 0;
    const QString p = cartella().path() + QStringLiteral("/db_%1.dat").arg(++n);
    QFile::remove(p);
    return p;
}

// The whole import as the wizard runs it, after the pairing step.
EsitoImport importa(const QString& sorgente, const QString& percorsoDb) {
    dao::Database db = dao::DBEngine::CreateDatabase(percorsoDb, ";pwd=");
    CreaTabellaCollezione(db, colLibri, NomeCollezione(colLibri));
    ImpostaRecordsetCollezione(colLibri, db.OpenRecordset(NomeCollezione(colLibri)));
    RigheDaFile righe(sorgente);
    RecordDelimitati record = RecordDaRighe(righe, u';');
    QStringList intestazione;
    record.Prossimo(intestazione);
    const QStringList nomi = *ColonneIntestazione(intestazione);
    std::vector<CoppiaImport> coppie;
    for (int i = 0; i < nomi.size(); ++i)
        coppie.push_back({nomi[i], nomi[i], static_cast<qint16>(i)});
    LettoreDelimitato lettore(record, coppie, SchemaCollezione(colLibri),
                              QDateTime(QDate::currentDate(), QTime(0, 0)));
    const EsitoImport esito = AggiungiRecord(
        db, colLibri, [&](RecordImport& r) { return lettore.Prossimo(r); }, [] { return true; });
    ChiudiRecordsetCollezione(colLibri);
    db.Close();
    return esito;
}

void BM_ImportaDelimitato(benchmark::State& state) {
    const QString sorgente = file(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const QString db = nuovoDatabase();
        state.ResumeTiming();
        const EsitoImport esito = importa(sorgente, db);
        if (esito.Aggiunti != state.range(0))
            state.SkipWithError("righe mancanti");
        state.PauseTiming();
        QFile::remove(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The engine alone: the same file read line by line and split, its rows inserted with one
// prepared statement in one transaction into the same table (its column checks and its
// counter index included), on a file made by the layer with the layer's functions registered.
void BM_SQLiteStesseRighe(benchmark::State& state) {
    const std::string sorgente = file(state.range(0)).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        const QString percorso = nuovoDatabase();
        {
            dao::Database vuoto = dao::DBEngine::CreateDatabase(percorso, ";pwd=");
            CreaTabellaCollezione(vuoto, colLibri, NomeCollezione(colLibri));
            vuoto.OpenRecordset(NomeCollezione(colLibri)); // makes the counter's index
            vuoto.Close();
        }
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(percorso.toUtf8().constData(), &db);
        dao::detail::registerFunctions(db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Libri (titolo, autore, editore, anno, isbn, collana, "
                           "riassunto, immagine, giudizio, data_inserimento) VALUES "
                           "(?, ?, ?, ?, ?, ?, ?, '', 0, datetime('now', 'start of day'))",
                           -1, &s, nullptr);
        std::ifstream in(sorgente, std::ios::binary);
        std::string riga;
        qint64 rifiutate = 0;
        std::getline(in, riga); // header
        while (std::getline(in, riga)) {
            if (!riga.empty() && riga.back() == '\r')
                riga.pop_back();
            size_t inizio = 0;
            for (int c = 1; c <= 7; ++c) {
                const size_t fine = std::min(riga.find(';', inizio), riga.size());
                if (c == 4)
                    sqlite3_bind_int(s, c, std::stoi(riga.substr(inizio, fine - inizio)));
                else
                    sqlite3_bind_text(s, c, riga.data() + inizio, int(fine - inizio),
                                      SQLITE_TRANSIENT);
                inizio = fine + 1;
            }
            if (sqlite3_step(s) != SQLITE_DONE)
                ++rifiutate;
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (rifiutate > 0)
            state.SkipWithError("righe rifiutate");
        state.PauseTiming();
        QFile::remove(percorso);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reading and pairing alone, without the database: the import's own share of the time.
void BM_LetturaDelimitata(benchmark::State& state) {
    const QString sorgente = file(state.range(0));
    for (auto _ : state) {
        RigheDaFile righe(sorgente);
        RecordDelimitati record = RecordDaRighe(righe, u';');
        QStringList intestazione;
        record.Prossimo(intestazione);
        std::vector<CoppiaImport> coppie;
        for (int i = 0; i < Colonne.size(); ++i)
            coppie.push_back({Colonne[i], Colonne[i], static_cast<qint16>(i)});
        LettoreDelimitato lettore(record, coppie, SchemaCollezione(colLibri),
                                  QDateTime(QDate::currentDate(), QTime(0, 0)));
        RecordImport r;
        qint64 n = 0;
        while (lettore.Prossimo(r))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Peak resident memory of a child process that runs one import (righe = 0: the same child
// up to the import, for the base it starts from).
double piccoMB(qint64 righe) {
    const QString sorgente = righe > 0 ? file(righe) : QString();
    const QString db = nuovoDatabase();
    const double picco = inUnFiglio([&] {
                             if (righe > 0)
                                 importa(sorgente, db);
                         }).piccoMB;
    QFile::remove(db);
    return picco;
}

void BM_PiccoMemoria(benchmark::State& state) {
    double picco = 0, base = 0;
    for (auto _ : state) {
        base = piccoMB(0);
        picco = piccoMB(state.range(0));
    }
    state.counters["picco_MB"] = picco;
    state.counters["base_MB"] = base;
}

// An address-book file: a body of `righe` lines, each a contact or (senzaSeparatori) each a
// line of one note that never ends.
QString fileRubrica(qint64 righe, bool senzaSeparatori) {
    static std::map<std::pair<qint64, bool>, QString> fatti;
    QString& percorso = fatti[{righe, senzaSeparatori}];
    if (!percorso.isEmpty())
        return percorso;
    percorso =
        cartella().path() + QStringLiteral("/rubrica_%1_%2.csv").arg(righe).arg(senzaSeparatori);
    QFile f(percorso);
    f.open(QIODevice::WriteOnly);
    f.write("Nome;Cognome;Note\r\n");
    QByteArray blocco;
    for (qint64 i = 0; i < righe; ++i) {
        blocco += senzaSeparatori
                      ? QStringLiteral("una riga di nota senza separatori %1\r\n").arg(i).toUtf8()
                      : QStringLiteral("Nome %1;Cognome %2;Una nota breve\r\n")
                            .arg(i)
                            .arg(i % 997)
                            .toUtf8();
        if (blocco.size() > (1 << 20)) {
            f.write(blocco);
            blocco.clear();
        }
    }
    f.write(blocco);
    return percorso;
}

// The address-book import as the menu runs it, after the file choice.
EsitoImport importaRubrica(const QString& sorgente, const QString& percorsoDb) {
    dao::Database db = dao::DBEngine::CreateDatabase(percorsoDb, ";pwd=");
    CreaTabellaCollezione(db, colRubrica, NomeCollezione(colRubrica));
    ImpostaRecordsetCollezione(colRubrica, db.OpenRecordset(NomeCollezione(colRubrica)));
    RigheDaFile righe(sorgente);
    LettoreRubrica lettore(righe, QDateTime(QDate::currentDate(), QTime(0, 0)));
    lettore.Intestazione();
    lettore.ImpostaAttesa([] { return true; });
    const EsitoImport esito = AggiungiRecord(
        db, colRubrica, [&](RecordImport& r) { return lettore.Prossimo(r); }, [] { return true; },
        ValoreRifiutato::SaltaValore, [&] { return lettore.Riga(); });
    ChiudiRecordsetCollezione(colRubrica);
    db.Close();
    return esito;
}

// The same bytes through the delimited import into the same collection: every line a record.
EsitoImport importaComeDelimitato(const QString& sorgente, const QString& percorsoDb) {
    dao::Database db = dao::DBEngine::CreateDatabase(percorsoDb, ";pwd=");
    CreaTabellaCollezione(db, colRubrica, NomeCollezione(colRubrica));
    ImpostaRecordsetCollezione(colRubrica, db.OpenRecordset(NomeCollezione(colRubrica)));
    RigheDaFile righe(sorgente);
    RecordDelimitati record = RecordDaRighe(righe, u';');
    QStringList intestazione;
    record.Prossimo(intestazione);
    const std::vector<CoppiaImport> coppie = {
        {"Nome", "nome", 0}, {"Cognome", "cognome", 1}, {"Note", "note", 2}};
    LettoreDelimitato lettore(record, coppie, SchemaCollezione(colRubrica),
                              QDateTime(QDate::currentDate(), QTime(0, 0)));
    const EsitoImport esito = AggiungiRecord(
        db, colRubrica, [&](RecordImport& r) { return lettore.Prossimo(r); }, [] { return true; });
    ChiudiRecordsetCollezione(colRubrica);
    db.Close();
    return esito;
}

template <EsitoImport (*Importa)(const QString&, const QString&)>
void importaFileRubrica(benchmark::State& state, qint64 attesi) {
    const QString sorgente = fileRubrica(state.range(0), true);
    for (auto _ : state) {
        state.PauseTiming();
        const QString db = nuovoDatabase();
        state.ResumeTiming();
        const EsitoImport esito = Importa(sorgente, db);
        if (esito.Aggiunti != attesi)
            state.SkipWithError("record mancanti");
        state.PauseTiming();
        QFile::remove(db);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(sorgente).size());
}

void BM_RubricaSenzaSeparatori(benchmark::State& state) {
    importaFileRubrica<importaRubrica>(state, 1);
}

void BM_DelimitatoStessiByte(benchmark::State& state) {
    importaFileRubrica<importaComeDelimitato>(state, state.range(0));
}

void BM_PiccoMemoriaRubrica(benchmark::State& state) {
    const QString sorgente = fileRubrica(state.range(0), false);
    double picco = 0, base = 0;
    for (auto _ : state) {
        const QString db = nuovoDatabase();
        base = inUnFiglio({}).piccoMB;
        picco = inUnFiglio([&] { importaRubrica(sorgente, db); }).piccoMB;
        QFile::remove(db);
    }
    state.counters["picco_MB"] = picco;
    state.counters["base_MB"] = base;
    state.counters["file_MB"] = static_cast<double>(QFileInfo(sorgente).size()) / (1 << 20);
}

// 100 MB of "a;" with no line end: one line far over the bound, read and passed over.
void BM_PiccoMemoriaRigaInfinita(benchmark::State& state) {
    const QString sorgente = cartella().path() + QStringLiteral("/infinita.txt");
    {
        QFile f(sorgente);
        f.open(QIODevice::WriteOnly);
        f.write("titolo;autore\r\n");
        QByteArray blocco;
        for (int i = 0; i < (1 << 19); ++i)
            blocco += "a;";
        for (qint64 scritti = 0; scritti < state.range(0) * (1 << 20); scritti += blocco.size())
            f.write(blocco);
    }
    double picco = 0, base = 0;
    for (auto _ : state) {
        const QString db = nuovoDatabase();
        base = inUnFiglio({}).piccoMB;
        picco =
            inUnFiglio([&] {
                dao::Database d = dao::DBEngine::CreateDatabase(db, ";pwd=");
                CreaTabellaCollezione(d, colLibri, NomeCollezione(colLibri));
                ImpostaRecordsetCollezione(colLibri, d.OpenRecordset(NomeCollezione(colLibri)));
                RigheDaFile righe(sorgente);
                RecordDelimitati record = RecordDaRighe(righe, u';');
                QStringList intestazione;
                record.Prossimo(intestazione);
                const std::vector<CoppiaImport> coppie = {{"titolo", "titolo", 0},
                                                          {"autore", "autore", 1}};
                LettoreDelimitato lettore(record, coppie, SchemaCollezione(colLibri),
                                          QDateTime(QDate::currentDate(), QTime(0, 0)));
                AggiungiRecord(d, colLibri, [&](RecordImport& r) { return lettore.Prossimo(r); });
                ChiudiRecordsetCollezione(colLibri);
                d.Close();
            }).piccoMB;
        QFile::remove(db);
    }
    QFile::remove(sorgente);
    state.counters["picco_MB"] = picco;
    state.counters["base_MB"] = base;
    state.counters["file_MB"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_ImportaDelimitato)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetturaDelimitata)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteStesseRighe)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PiccoMemoria)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RubricaSenzaSeparatori)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelimitatoStessiByte)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PiccoMemoriaRubrica)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PiccoMemoriaRigaInfinita)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
