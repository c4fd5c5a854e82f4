// Opening the record window of a wide collection (as a text import of many columns makes
// one): one text field per column, one record. Target: the time grows in step with the
// number of fields (2,000 fields take about twice what 1,000 take), so that a collection
// of the most fields a collection may have opens in well under a second.

#include "plus/ambiente.h"
#include "plus/importazioni.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmmain.h"
#include "plus/ui/frmrecord.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A collection of `quanti` text fields placed as the text import places them, with one
// record that holds a value in every field.
qint32 collezioneLarga(qint32 quanti) {
    std::vector<CampoImportato> campi;
    DisposizioneCampi disposizione;
    QStringList record;
    for (qint32 i = 0; i < quanti; ++i) {
        CampoImportato c;
        c.nome = QStringLiteral("colonna%1").arg(i + 1);
        c.tabindex = i;
        disposizione.Colloca(c);
        campi.push_back(c);
        record << QStringLiteral("valore %1").arg(i + 1);
    }
    return ScriviCollezioneImportata(QStringLiteral("Larga %1").arg(quanti), QString(), campi,
                                     std::vector<QStringList>{record}, [](const QString&) {});
}

// The record window opened `state.range(0)` fields wide, from the manager of a main window
// (in its frame, as the user opens it) or on its own.
void apriFinestraRecord(benchmark::State& state, bool nelFrame) {
    QTemporaryDir cartella;
    qputenv("VELMORA_HOME", cartella.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", cartella.path().toUtf8());
    InizializzaAmbiente();
    const qint32 id = collezioneLarga(qint32(state.range(0)));
    if (id < 1)
        state.SkipWithError("the collection was not made");
    std::unique_ptr<frmMAIN> frame;
    if (nelFrame) {
        frame = std::make_unique<frmMAIN>();
        frame->MDIForm_Load();
        frame->show();
    }
    for (auto _ : state) {
        // Built, filled with the record and shown, as the collections manager opens it.
        frmRecord* w = ApriFinestraRecord(frame ? frame->Manager() : nullptr, id, 1);
        QApplication::processEvents();
        state.PauseTiming();
        if (w->ControlliDati().size() != size_t(state.range(0)))
            state.SkipWithError("not every field has its control");
        ScaricaFiglia(w);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    frame.reset();
    ChiudiDatabase();
    state.counters["campi"] = double(state.range(0));
}

void BM_ApriFinestraRecord(benchmark::State& state) {
    apriFinestraRecord(state, false);
}
BENCHMARK(BM_ApriFinestraRecord)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ApriFinestraRecordNelFrame(benchmark::State& state) {
    apriFinestraRecord(state, true);
}
BENCHMARK(BM_ApriFinestraRecordNelFrame)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Windows are built and shown off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
