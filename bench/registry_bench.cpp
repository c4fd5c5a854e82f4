// Settings are read at every keystroke of the entry window: a read of an unchanged store
// must cost a file status check, not a parse. Writes take the lock and replace the file.

#include "platform/registry.h"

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

} // namespace

BENCHMARK_MAIN();
