// HTML table export of a 10,000-record collection: the whole export (walking the records,
// building the page, writing the file) against writing the same bytes alone, and the
// record layer's reading alone. Target: BM_EsportaHtml within 2x BM_ScriviStessiByte.

#include "core/collezioni.h"
#include "exchange/esportatori.h"
#include "platform/scrivifile.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecord = 10000;

struct Archivio {
    QTemporaryDir cartella;
    dao::Database db;
    std::unique_ptr<dao::Recordset> rs;
    QString file;
};

// A films collection with every column filled, made once for the run.
Archivio& archivio() {
    static const std::unique_ptr<Archivio> a = [] {
        auto p = std::make_unique<Archivio>();
        Archivio& x = *p;
        x.db = dao::DBEngine::CreateDatabase(x.cartella.path() + "/bench.dat", {});
        CreaTabellaCollezione(x.db, colFilm, NomeCollezione(colFilm));
        dao::Transaction t(x.db);
        for (int r = 0; r < kRecord; ++r)
            x.db.Execute(
                "INSERT INTO Film (titolo, attori, regista, durata, anno, immagine, trama, "
                "nazione, note, supporto, giudizio, riscrivibile, [b/n], genere, "
                "data_inserimento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {QStringLiteral("Titolo del film numero %1 & seguito").arg(r),
                 QStringLiteral("Attrice Uno, Attore Due, Attrice Tre"),
                 QStringLiteral("Regista %1").arg(r % 50), 90 + r % 60, 1950 + r % 70,
                 QStringLiteral("/home/utente/locandine/film%1.jpg").arg(r),
                 QStringLiteral("Una trama di qualche riga, con accenti: così è, perché no.\r\n"
                                "Seconda riga della trama <breve>."),
                 QStringLiteral("Italia"), QStringLiteral("Visto al cinema"), QStringLiteral("DVD"),
                 r % 6, r % 2 == 0, false, r % 11,
                 QDateTime(QDate(2004, 3, 5), QTime(0, 0)).addDays(r % 3000)});
        t.Commit();
        x.rs = x.db.OpenRecordset(NomeCollezione(colFilm));
        x.file = x.cartella.path() + "/film.html";
        return p;
    }();
    return *a;
}

const QString kModello = QStringLiteral("Scheda %R di %T");

// The export command's own path: the page goes to the file as it is made.
void BM_EsportaHtml(benchmark::State& state) {
    Archivio& a = archivio();
    for (auto _ : state)
        if (EsportaSuFile(FormatoEsportazione::Html, AmbitoEsportazione::Collezione, *a.rs, colFilm,
                          kModello, a.file) != EsitoEsportazione::Ok)
            state.SkipWithError("file non scritto");
    state.SetItemsProcessed(state.iterations() * kRecord);
}

void BM_ScriviStessiByte(benchmark::State& state) {
    Archivio& a = archivio();
    const QByteArray dati =
        DescrizioneFormato(FormatoEsportazione::Html)
            .Contenuto(AmbitoEsportazione::Collezione, *a.rs, colFilm, kModello);
    for (auto _ : state)
        if (!ScriviFileIntero(a.file, dati))
            state.SkipWithError("file non scritto");
    state.SetBytesProcessed(state.iterations() * dati.size());
}

// The record layer's share: the same walk reading the exported columns, building nothing.
void BM_SoloLettura(benchmark::State& state) {
    Archivio& a = archivio();
    for (auto _ : state) {
        a.rs->MoveFirst();
        while (!a.rs->EOF()) {
            for (int c = 1; c < a.rs->FieldCount() - 1; ++c)
                benchmark::DoNotOptimize(a.rs->Fields(c).Value());
            a.rs->MoveNext();
        }
    }
}

} // namespace

BENCHMARK(BM_EsportaHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriviStessiByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloLettura)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
