// The add-on's import of a delimited text file, read and written a line at a time. Target:
// the process's peak memory stays flat as the file grows (4 MiB and 16 MiB files end
// within a few MiB of each other), instead of a multiple of the file's size.

#include "plus/ambiente.h"
#include "plus/importazioni.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double piccoMiB() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_ImportaTestoDelimitato(benchmark::State& state) {
    const qint64 byte = state.range(0) * 1024 * 1024;
    QTemporaryDir cartella;
    const QString file = cartella.path() + QStringLiteral("/tabella.txt");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("titolo;autore;editore;note\r\n");
        const QByteArray riga = QByteArray(30, 't') + ';' + QByteArray(30, 'a') + ';' +
                                QByteArray(30, 'e') + ';' + QByteArray(30, 'n') + "\r\n";
        for (qint64 scritti = 0; scritti < byte; scritti += riga.size())
            f.write(riga);
    }
    int giro = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString archivio = cartella.path() + QStringLiteral("/plus_%1.pls").arg(giro++);
        CreaDatabaseCollezioni(archivio, QStringLiteral("KwNoTe53"));
        ApriDatabase(archivio, QStringLiteral("KwNoTe53"));
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        state.ResumeTiming();
        const EsitoImportazioneTesto esito = ImportaTestoDelimitato(
            f, ';', QStringLiteral("Tabella"), QString(), [](const QString&) {});
        if (esito.id < 1)
            state.SkipWithError("the file was not imported");
        state.PauseTiming();
        ChiudiDatabase();
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = double(state.range(0));
    state.counters["peak_rss_MiB"] = piccoMiB();
}
BENCHMARK(BM_ImportaTestoDelimitato)->Arg(4)->Arg(16)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
