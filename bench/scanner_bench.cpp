// One scan of a large picture from a stand-in helper that sends it as fast as a pipe takes
// it: 1-bit grey rows of 65,536 pixels, 8,192 of them (64 MiB as sent, a 1.5 GiB bitmap),
// with the height stated at the start (rows go straight into the bitmap) or told only at
// the end (rows kept in a file, the bitmap written after); and one of 524,288 x 2,731
// pixels, past the largest bitmap, refused at its start. Each runs in a child process, which
// reports its peak resident memory and seconds; target: the peak stays a few MiB above the
// base whatever the picture's size, and the time is the disk's.

#include "bench/figlio.h"
#include "platform/scanner.h"
#include "platform/scannerprotocollo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

namespace pr = scanner::protocollo;

QByteArray record(char tipo, const QByteArray& dati = {}) {
    unsigned char testa[pr::kTesta];
    pr::Testa(testa, tipo, static_cast<std::uint32_t>(dati.size()));
    return QByteArray(reinterpret_cast<const char*>(testa), pr::kTesta) + dati;
}

QByteArray quadro(std::int32_t byteRiga, std::int32_t pixelRiga, std::int32_t righe) {
    QByteArray dati;
    for (const std::int32_t v : {pr::kGrigio, 1, byteRiga, pixelRiga, righe, 1}) {
        unsigned char b[4];
        pr::ScriviIntero(b, static_cast<std::uint32_t>(v));
        dati.append(reinterpret_cast<const char*>(b), 4);
    }
    return record(pr::kQuadro, dati);
}

void scrivi(const QString& path, const QByteArray& dati) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(dati);
}

enum Caso : int64_t { AltezzaNota, AltezzaAllaFine, OltreIlLimite };

// A stand-in helper in `cartella` that sends the picture: its start, then a record of 1 MiB
// `volte` times (forever with 0), then the end.
void aiutante(const QString& cartella, const QByteArray& inizio, int volte) {
    scrivi(cartella + QStringLiteral("/inizio"), inizio);
    scrivi(cartella + QStringLiteral("/pezzo"), record(pr::kDati, QByteArray(1 << 20, '\x55')));
    scrivi(cartella + QStringLiteral("/fine"), record(pr::kFineQuadro) + record(pr::kFatto));
    const QString programma = cartella + QStringLiteral("/velmora-scan");
    const QByteArray d = cartella.toUtf8();
    scrivi(programma,
           "#!/bin/sh\ncd '" + d + "'\ncat inizio\ni=0\nwhile [ " +
               (volte > 0 ? "$i -lt " + QByteArray::number(volte) : QByteArray("0 = 0")) +
               " ]; do cat pezzo || exit; i=$((i+1)); done\ncat fine\n");
    QFile::setPermissions(programma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    scanner::SetHelperPath(programma);
}

void BM_ScansioneGrande(benchmark::State& state) {
    const auto caso = static_cast<Caso>(state.range(0));
    QTemporaryDir cartella;
    switch (caso) {
    case AltezzaNota:
        aiutante(cartella.path(), quadro(8192, 65536, 8192), 64);
        break;
    case AltezzaAllaFine:
        aiutante(cartella.path(), quadro(8192, 65536, -1), 64);
        break;
    case OltreIlLimite:
        aiutante(cartella.path(), quadro(65536, 524288, 2731), 0);
        break;
    }
    const QString bmp = cartella.path() + QStringLiteral("/scan.bmp");
    Figlio base, scansione;
    for (auto _ : state) {
        base = inUnFiglio({});
        scansione = inUnFiglio([&] {
            const bool atteso =
                scanner::AcquireToBitmap(QStringLiteral("test:0"), bmp) ==
                (caso == OltreIlLimite ? scanner::Result::Failed : scanner::Result::Complete);
            _exit(atteso ? 0 : 1);
        });
    }
    if (!scansione.finito)
        state.SkipWithError("the scan did not end as expected");
    state.counters["picco_MB"] = scansione.piccoMB;
    state.counters["base_MB"] = base.piccoMB;
    state.counters["bitmap_MB"] = static_cast<double>(QFile(bmp).size()) / (1 << 20);
    state.counters["secondi"] = scansione.secondi;
}
BENCHMARK(BM_ScansioneGrande)
    ->ArgNames({"caso"})
    ->Arg(AltezzaNota)
    ->Arg(AltezzaAllaFine)
    ->Arg(OltreIlLimite)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
