// The list of files of the largest site the export writes (MassimoFileSito entries: a million
// pages, a million pictures and the index), written and read back as export and publishing
// do. Two shapes: pictures with names as a camera gives them ("IMG_0000001.jpg"), and every
// picture and the index with a name as long as a file's can be (the largest list there is).
// Targets: each read within 5 s; a read's peak memory (BM_PiccoMemoriaElencoSito, in a child
// process, above the child's base) within 2.5 times the list's size: the entries it gives,
// never the list's text held as well.

#include "bench/figlio.h"
#include "exchange/sitohtml.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

QTemporaryDir& cartellaBase() {
    static QTemporaryDir dir;
    return dir;
}

QList<VoceElencoSito> vociSito(bool nomiLunghi) {
    QList<VoceElencoSito> voci;
    voci.reserve(MassimoFileSito);
    const auto lungo = [&](QString nome) {
        if (nomiLunghi)
            nome.insert(nome.lastIndexOf(QLatin1Char('.')),
                        QString(MassimoNomeFileSito - nome.size(), u'x'));
        return nome;
    };
    const auto voce = [&](QString nome, qint64 i) {
        QByteArray impronta(32, 'h');
        std::memcpy(impronta.data(), &i, sizeof i);
        voci << VoceElencoSito{std::move(nome), 1000 + i % 100000, impronta};
    };
    for (qint64 k = 1; k <= MassimoRecordSito; ++k) {
        voce(QString::number(k) + QStringLiteral(".htm"), k);
        voce(lungo(QStringLiteral("IMG_%1.jpg").arg(k, 7, 10, QLatin1Char('0'))),
             MassimoRecordSito + k);
    }
    voce(lungo(QStringLiteral("indice.htm")), 0);
    // In name order, as the export lists them.
    std::sort(voci.begin(), voci.end(),
              [](const VoceElencoSito& a, const VoceElencoSito& b) { return a.Nome < b.Nome; });
    return voci;
}

// The folder holding the list of that shape, written once for the run by a child process,
// so that this one's memory stays as small as it was for the measures of memory.
QString cartella(bool nomiLunghi) {
    static std::map<bool, QString> fatte;
    QString& c = fatte[nomiLunghi];
    if (c.isEmpty()) {
        c = cartellaBase().path() +
            (nomiLunghi ? QStringLiteral("/lunghi") : QStringLiteral("/foto"));
        QDir().mkpath(c);
        inUnFiglio([&] {
            if (!ScriviVociElencoSito(c, vociSito(nomiLunghi)))
                _exit(1);
        });
    }
    return c;
}

void BM_ScriviElencoSito(benchmark::State& state) {
    const QList<VoceElencoSito> voci = vociSito(state.range(0) != 0);
    const QString c = cartellaBase().path() + QStringLiteral("/scritto");
    QDir().mkpath(c);
    for (auto _ : state)
        if (!ScriviVociElencoSito(c, voci))
            state.SkipWithError("elenco non scritto");
    state.SetItemsProcessed(state.iterations() * voci.size());
    state.counters["MB"] = double(QFileInfo(c + QLatin1Char('/') + NomeElencoSito).size()) / 1e6;
}

void BM_LeggiElencoSito(benchmark::State& state) {
    const QString c = cartella(state.range(0) != 0);
    for (auto _ : state) {
        const std::optional<QList<VoceElencoSito>> voci = VociElencoSito(c);
        if (!voci || voci->size() != MassimoFileSito)
            state.SkipWithError("elenco non letto");
    }
    state.SetItemsProcessed(state.iterations() * MassimoFileSito);
}

void BM_PiccoMemoriaElencoSito(benchmark::State& state) {
    const QString c = cartella(state.range(0) != 0);
    double picco = 0, base = 0;
    for (auto _ : state) {
        base = inUnFiglio({}).piccoMB;
        const Figlio letto = inUnFiglio([&] {
            if (!VociElencoSito(c))
                _exit(1);
        });
        if (!letto.finito)
            state.SkipWithError("elenco non letto");
        picco = letto.piccoMB;
    }
    state.counters["picco_MB"] = picco;
    state.counters["base_MB"] = base;
    state.counters["elenco_MB"] =
        double(QFileInfo(c + QLatin1Char('/') + NomeElencoSito).size()) / (1024.0 * 1024.0);
}

} // namespace

// Memory first, while this process has held nothing large.
BENCHMARK(BM_PiccoMemoriaElencoSito)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LeggiElencoSito)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScriviElencoSito)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
