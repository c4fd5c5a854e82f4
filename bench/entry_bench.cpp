// Browsing a large collection on the entry window: showing the current record and stepping
// forward must cost the same whatever the number of records, since a display reads only the
// current row (plus its position and the count).

#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/impostazioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A profile whose coins collection holds `righe` records, shown on the entry window.
struct Collezione {
    QTemporaryDir dir;
    explicit Collezione(int righe) {
        qputenv("VELMORA_HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("bench.dat");
        const QString path = PercorsoProgramma + FileUtenteCorrente;
        CreaDatabaseUtente(path, QString());
        DatabaseCorrente = ApriDatabaseUtente(path, QString());
        CreaTabellaCollezione(colMonete, NomeCollezione(colMonete));
        {
            dao::Transaction t(DatabaseCorrente);
            auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colMonete));
            for (int i = 0; i < righe; ++i) {
                rs->AddNew();
                rs->Fields(QStringLiteral("paese")) = QStringLiteral("Paese %1").arg(i);
                rs->Fields(QStringLiteral("valore_legale")) = i * 0.5;
                rs->Fields(QStringLiteral("anno")) = 1800 + i % 200;
                rs->Fields(QStringLiteral("note")) = QStringLiteral("Una nota di prova");
                rs->Update();
            }
            t.Commit();
        }
        frmInserimento::Istanza().setTabVisible(colMonete, true);
        frmInserimento::Istanza().setTab(colMonete);
    }
    ~Collezione() {
        frmInserimento::Scarica();
        ChiudiRecordsetCollezione(0);
        DatabaseCorrente.Close();
    }
};

void BM_VisualizzaRecord(benchmark::State& state) {
    Collezione c(static_cast<int>(state.range(0)));
    RecordsetCollezione(colMonete)->setAbsolutePosition(static_cast<int>(state.range(0)) / 2);
    for (auto _ : state)
        VisualizzaRecord(colMonete);
}
BENCHMARK(BM_VisualizzaRecord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One iteration steps 999 records forward with the record bar's next button. With deferred
// saving (range 1 = 0) every step first writes the page back; with immediate saving it
// only moves and shows.
void BM_Avanti999(benchmark::State& state) {
    Collezione c(static_cast<int>(state.range(0)));
    ScriviImpostazione(SezioneUtente(), QStringLiteral("SaveAlways"),
                       state.range(1) ? QStringLiteral("yes") : QStringLiteral("no"));
    frmInserimento& f = frmInserimento::Istanza();
    dao::Recordset* rs = RecordsetCollezione(colMonete);
    const int partenza = static_cast<int>(state.range(0)) / 2 - 500;
    for (auto _ : state) {
        state.PauseTiming();
        rs->setAbsolutePosition(std::max(0, partenza));
        state.ResumeTiming();
        for (int i = 0; i < 999; ++i)
            f.cmdNextRecord_Click();
    }
    state.SetItemsProcessed(state.iterations() * 999);
}
BENCHMARK(BM_Avanti999)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->ArgNames({"righe", "immediato"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
