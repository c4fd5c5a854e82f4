// The MP3 import against TagLib alone on the same files: reading the tags and the stream
// values is the import's work, storing the rows should add little to it. The resident
// memory after an import must not grow with the number of files imported.

#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "music/mp3import.h"
#include "tests/music/mp3prova.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int NumeroFile = 2000;

// 2,000 MP3 files of 2 to 6 seconds, each with an ID3v2 tag and every other one with an
// ID3v1 block too.
struct Cartella {
    QTemporaryDir dir;
    QStringList file;
    Cartella() {
        for (int i = 0; i < NumeroFile; ++i) {
            const QString p = dir.path() + QStringLiteral("/brano%1.mp3").arg(i);
            const mp3prova::Frame v2 = {{"TIT2", QStringLiteral("Titolo %1").arg(i)},
                                        {"TPE1", QStringLiteral("Artista %1").arg(i % 50)},
                                        {"TALB", QStringLiteral("Album %1").arg(i % 200)},
                                        {"TYER", "1999"},
                                        {"TCON", "(17)"}};
            const mp3prova::V1 v1 = {
                QStringLiteral("Titolo %1").arg(i), "Artista", "Album", "2001", "", 1, 13};
            mp3prova::Crea(p, 80 + (i % 5) * 40, &v2, i % 2 ? &v1 : nullptr);
            file << p;
        }
    }
};

Cartella& cartella() {
    static Cartella c;
    return c;
}

// A profile with the songs table, emptied before each run.
struct Profilo {
    QTemporaryDir dir;
    Profilo() {
        qputenv("VELMORA_HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("bench.dat");
        const QString path = PercorsoProgramma + FileUtenteCorrente;
        CreaDatabaseUtente(path, QString());
        DatabaseCorrente = ApriDatabaseUtente(path, QString());
        CreaTabellaCollezione(colCanzoni, NomeCollezione(colCanzoni));
    }
    ~Profilo() {
        ChiudiRecordsetCollezione(0);
        DatabaseCorrente.Close();
    }
    static void svuota() {
        ChiudiRecordsetCollezione(colCanzoni);
        DatabaseCorrente.Execute(QStringLiteral("DELETE FROM Canzoni"));
    }
};

long residenteKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campi = f.readAll().split(' ');
    return campi.size() > 1 ? campi[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void BM_TagLibSolo(benchmark::State& state) {
    const QStringList& file = cartella().file;
    for (auto _ : state) {
        for (const QString& p : file) {
            const QByteArray nome = QFile::encodeName(p);
            TagLib::MPEG::File f(nome.constData(), true, TagLib::AudioProperties::Average);
            benchmark::DoNotOptimize(f.tag()->title());
            benchmark::DoNotOptimize(f.tag()->artist());
            benchmark::DoNotOptimize(f.tag()->album());
            benchmark::DoNotOptimize(f.tag()->year());
            benchmark::DoNotOptimize(f.tag()->genre());
            if (f.hasID3v2Tag())
                benchmark::DoNotOptimize(f.ID3v2Tag()->frameList().size());
            const TagLib::MPEG::Properties* pr = f.audioProperties();
            benchmark::DoNotOptimize(pr->lengthInSeconds() + pr->bitrate() + pr->sampleRate() +
                                     pr->layer() + static_cast<int>(pr->version()) +
                                     pr->isCopyrighted() + pr->isOriginal());
        }
    }
    state.SetItemsProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_TagLibSolo)->Unit(benchmark::kMillisecond);

// The tag layer's read alone (both tags and the stream values), without storing.
void BM_LetturaTagMp3(benchmark::State& state) {
    const QStringList& file = cartella().file;
    id3::TagMp3 tag;
    for (auto _ : state) {
        for (const QString& p : file) {
            tag.Filename = p;
            benchmark::DoNotOptimize(tag.Read());
        }
    }
    state.SetItemsProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_LetturaTagMp3)->Unit(benchmark::kMillisecond);

// The storing alone: rows for files that do not exist (nothing to read but their name).
void BM_SoloArchiviazione(benchmark::State& state) {
    Profilo profilo;
    for (auto _ : state) {
        state.PauseTiming();
        Profilo::svuota();
        state.ResumeTiming();
        ImportazioneMp3 importazione(false);
        for (int i = 0; i < NumeroFile; ++i)
            benchmark::DoNotOptimize(
                importazione.AggiungiMP3(QStringLiteral("/nessuno/%1.mp3").arg(i)));
        importazione.Concludi();
    }
}
BENCHMARK(BM_SoloArchiviazione)->Unit(benchmark::kMillisecond);

// Range: how many of the files are imported; the memory counter is the resident growth
// over one import, which must stay flat from 500 to 2,000 files.
void BM_ImportazioneMp3(benchmark::State& state) {
    const QStringList file = cartella().file.mid(0, static_cast<int>(state.range(0)));
    Profilo profilo;
    long crescita = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Profilo::svuota();
        const long prima = residenteKb();
        state.ResumeTiming();
        ImportazioneMp3 importazione(false);
        for (const QString& p : file)
            benchmark::DoNotOptimize(importazione.AggiungiMP3(p));
        importazione.Concludi();
        state.PauseTiming();
        crescita = std::max(crescita, residenteKb() - prima);
        state.ResumeTiming();
    }
    state.counters["crescita_residente_kB"] = static_cast<double>(crescita);
    state.SetItemsProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ImportazioneMp3)->Arg(500)->Arg(NumeroFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    cartella(); // files made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
