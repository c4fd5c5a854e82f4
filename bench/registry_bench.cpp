// Settings are read at every keystroke of the entry window: a read of an unchanged store
// must cost a file status check, not a parse. Writes take the lock and replace the file.

#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A store the size of a well-used one: a few users with every key, plus the shared sections.
struct Store {
    QTemporaryDir dir;
    Store() {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        for (int u = 0; u < 5; ++u)
            for (int k = 0; k < 35; ++k)
                registry::SaveSetting("Velmora", QString("Settings\\UTENTE%1").arg(u),
                                      QString("chiave%1").arg(k), QString("valore %1").arg(k));
    }
};

void BM_ReadUnchangedStore(benchmark::State& state) {
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            registry::GetSetting("Velmora", "Settings\\UTENTE3", "chiave20", "no"));
    state.counters["parses"] = static_cast<double>(registry::HiveFileLoads());
}
BENCHMARK(BM_ReadUnchangedStore);

void BM_WriteSetting(benchmark::State& state) {
    Store store;
    int i = 0;
    for (auto _ : state)
        registry::SaveSetting("Velmora", "Settings\\UTENTE3", "MainLeft", QString::number(++i));
}
BENCHMARK(BM_WriteSetting);

// A hand-edited or restored store with 200,000 values in one key must read in linear time.
void BM_ReadHiveWith200000Values(benchmark::State& state) {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n"
                      "[HKEY_CURRENT_USER\\Software\\Velmora\\Molti]\r\n";
    for (int i = 0; i < 200000; ++i)
        text +=
            "\"valore" + QByteArray::number(i) + "\"=\"testo " + QByteArray::number(i) + "\"\r\n";
    QDir().mkpath(registry::StoreFolder());
    const QString path = registry::HiveFilePath(registry::Hive::CurrentUser);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A file changed since the last read is parsed again.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text + "\"giro\"=\"" + QByteArray::number(++round) + "\"\r\n");
        f.close();
        state.ResumeTiming();
        benchmark::DoNotOptimize(registry::GetSetting("Velmora", "Molti", "VALORE199999"));
    }
    state.counters["values"] = 200000;
}
BENCHMARK(BM_ReadHiveWith200000Values)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
