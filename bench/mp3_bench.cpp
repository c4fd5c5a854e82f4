// The MP3 import against TagLib alone on the same files: reading the tags and the stream
// values is the import's work, storing the rows should add little to it. The resident
// memory after an import must not grow with the number of files imported.
// BM_TagOstile reads files whose tags cost TagLib far more than their size (a frame of
// NUL-separated values, an APE tag of a million items, a genre of "(1)" repeated, one long
// text frame; also many tiny frames, and a tag of all the reader hands TagLib at its bounds) in a
// child process, through the tag reader and through the import, and reports the child's peak
// resident memory and seconds; target: at most about 4x the file's size plus a small
// constant, and a few seconds. BM_Mp3Spazzatura does the same for large files of junk.

#include "bench/figlio.h"
#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "music/mp3import.h"
#include "platform/id3_p.h"
#include "tests/music/mp3prova.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>

#include <benchmark/benchmark.h>

#include <functional>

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

enum Ostile : int64_t {
    ValoriSeparati,
    ApeMoltiElementi,
    GenereRipetuto,
    TestoLungo,
    MoltiFrame,
    AlLimite, // all TagLib may get: frames of as many values and genres as long as allowed
};
enum Via : int64_t { LettoreTag, Importazione };

// A file of `kb` kilobytes whose tag is of that kind, with audio frames (the APE tag after
// them, as taggers put it).
QString fileOstile(Ostile tipo, qint64 kb, const QString& cartella) {
    const qsizetype byte = kb * 1024;
    const QString p = cartella + QStringLiteral("/ostile_%1_%2.mp3").arg(tipo).arg(kb);
    QByteArray dati;
    switch (tipo) {
    case ValoriSeparati:
        dati = mp3prova::TagValoriSeparati(byte) + mp3prova::Flusso(40);
        break;
    case ApeMoltiElementi:
        dati = mp3prova::Flusso(40) + mp3prova::TagApe(byte / 17); // 17 bytes an item
        break;
    case GenereRipetuto:
        dati = mp3prova::TagGenereRipetuto(byte) + mp3prova::Flusso(40);
        break;
    case TestoLungo:
        dati = mp3prova::TagTestoLungo(byte) + mp3prova::Flusso(40);
        break;
    case MoltiFrame:
        dati = mp3prova::TagMoltiFrame(byte) + mp3prova::Flusso(40);
        break;
    case AlLimite: {
        QByteArray valori(1, '\0');
        for (int i = 0; i < id3::ValoriMassimi; ++i)
            valori += i ? QByteArray("\0a", 2) : QByteArray("a");
        QByteArray frame;
        for (int i = 0; i < id3::FrameTestoMassimi; ++i)
            frame += mp3prova::FrameGrezzo("TPE1", valori);
        QByteArray genere = QByteArray("(1)").repeated(id3::ValoriMassimi - 1);
        genere = mp3prova::CorpoTesto(genere +
                                      QByteArray(id3::TestoFrameMassimo - 1 - genere.size(), 'a'));
        while (frame.size() < byte)
            frame += mp3prova::FrameGrezzo("TCON", genere);
        dati = mp3prova::TagGrezzo(frame) + mp3prova::Flusso(40);
        break;
    }
    }
    mp3prova::Scrivi(p, dati);
    return p;
}

// Reads `p` through `lavoro(true)` in a child process, beside a base child that does the same
// work without reading (`lavoro(false)`): the counters give the read's own time and peak.
void misuraLettura(benchmark::State& state, const QString& p,
                   const std::function<void(bool)>& lavoro) {
    constexpr unsigned Limite = 600;
    Figlio base, lettura;
    for (auto _ : state) {
        base = inUnFiglio([&] { lavoro(false); }, Limite);
        lettura = inUnFiglio([&] { lavoro(true); }, Limite);
    }
    if (!lettura.finito)
        state.SkipWithError("the read failed or ran past the time limit");
    state.counters["picco_MB"] = lettura.piccoMB;
    state.counters["base_MB"] = base.piccoMB;
    state.counters["file_MB"] = static_cast<double>(QFile(p).size()) / (1 << 20);
    state.counters["secondi"] = lettura.secondi - base.secondi;
}

// Args: kind of tag, file size in kB, reader (0 the tag reader, 1 the import).
void BM_TagOstile(benchmark::State& state) {
    const auto tipo = static_cast<Ostile>(state.range(0));
    const auto via = static_cast<Via>(state.range(2));
    QTemporaryDir cartella;
    const QString p = fileOstile(tipo, state.range(1), cartella.path());
    // The child makes the profile the import writes into; the base does the same and reads
    // nothing.
    const auto lavoro = [&](bool leggi) {
        if (via == LettoreTag) {
            id3::TagMp3 tag;
            tag.Filename = p;
            if (leggi && (tag.Read() != id3::Esito::Ok || tag.Bitrate != 128))
                _exit(2);
            return;
        }
        Profilo profilo;
        ImportazioneMp3 importazione(false);
        // Stored, with or without the part of the tag past the reader's bounds.
        if (leggi) {
            const EsitoMp3 esito = importazione.AggiungiMP3(p);
            if (esito != EsitoMp3::Inserito && esito != EsitoMp3::InseritoInParte)
                _exit(2);
        }
        importazione.Concludi();
    };
    misuraLettura(state, p, lavoro);
}
BENCHMARK(BM_TagOstile)
    ->ArgNames({"tipo", "kB", "via"})
    ->Args({ValoriSeparati, 8 * 1024, LettoreTag})
    ->Args({ValoriSeparati, 32 * 1024, LettoreTag})
    ->Args({ApeMoltiElementi, 16 * 1024, LettoreTag})
    ->Args({ApeMoltiElementi, 64 * 1024, Importazione})
    ->Args({GenereRipetuto, 512, LettoreTag})
    ->Args({GenereRipetuto, 48 * 1024, LettoreTag})
    ->Args({GenereRipetuto, 48 * 1024, Importazione})
    ->Args({TestoLungo, 48 * 1024, LettoreTag})
    ->Args({MoltiFrame, 2 * 1024, LettoreTag})
    ->Args({AlLimite, 2 * 1024, LettoreTag})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

enum Spazzatura : int64_t {
    ZeriSparsi,   // a hole of zeros: no disk
    SoloFF,       // bytes 0xFF, which look like the start of a frame header everywhere
    UnFramePoiFF, // one valid frame, then 0xFF
    AudioPoiZeri, // 40 frames, a hole of zeros, an ID3v1 block
    TagPoiZeri,   // an ID3v2 tag, then a hole of zeros
};

// A file of `mb` megabytes of that kind; zeros are a hole, so gigabytes cost no disk.
QString fileSpazzatura(Spazzatura tipo, qint64 mb, const QString& cartella) {
    const QString p = cartella + QStringLiteral("/spazzatura_%1_%2.mp3").arg(tipo).arg(mb);
    const qint64 byte = mb << 20;
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly))
        return p;
    const auto ff = [&](qint64 n) {
        const QByteArray blocco(1 << 20, '\xFF');
        for (; n > 0; n -= blocco.size())
            f.write(blocco.constData(), std::min<qint64>(n, blocco.size()));
    };
    const QByteArray v1 = mp3prova::BloccoV1({"Titolo", "Artista", "Album", "2001", "", 1, 13});
    switch (tipo) {
    case ZeriSparsi:
        f.resize(byte);
        break;
    case SoloFF:
        ff(byte);
        break;
    case UnFramePoiFF:
        f.write(mp3prova::Flusso(1));
        ff(byte - mp3prova::ByteFrame);
        break;
    case AudioPoiZeri:
        f.write(mp3prova::Flusso(40));
        f.resize(byte - v1.size());
        f.seek(byte - v1.size());
        f.write(v1);
        break;
    case TagPoiZeri:
        f.write(mp3prova::TagGrezzo(mp3prova::FrameGrezzo("TIT2", mp3prova::CorpoTesto("T"))));
        f.resize(byte);
        break;
    }
    return p;
}

// MP3 files of junk, read through the tag reader and through the import in a child process:
// the reader looks for the tag and the stream only near their places, so a file of any size
// is read in moments (target: within 5 s, at most 4x the file's size plus 100 MiB) and is
// no readable stream. Args: kind, size in MB, reader (0 the tag reader, 1 the import).
void BM_Mp3Spazzatura(benchmark::State& state) {
    const auto tipo = static_cast<Spazzatura>(state.range(0));
    const auto via = static_cast<Via>(state.range(2));
    QTemporaryDir cartella;
    const QString p = fileSpazzatura(tipo, state.range(1), cartella.path());
    const auto lavoro = [&](bool leggi) {
        if (via == LettoreTag) {
            id3::TagMp3 tag;
            tag.Filename = p;
            if (leggi && (tag.Read() != id3::Esito::Ok || tag.MPEGVersion != 0))
                _exit(2);
            return;
        }
        Profilo profilo;
        ImportazioneMp3 importazione(false);
        if (leggi && importazione.AggiungiMP3(p) != EsitoMp3::InseritoSenzaAudio)
            _exit(2);
        importazione.Concludi();
    };
    misuraLettura(state, p, lavoro);
}
BENCHMARK(BM_Mp3Spazzatura)
    ->ArgNames({"tipo", "MB", "via"})
    ->Args({ZeriSparsi, 2048, LettoreTag})
    ->Args({ZeriSparsi, 2048, Importazione})
    ->Args({SoloFF, 1024, LettoreTag})
    ->Args({UnFramePoiFF, 1024, LettoreTag})
    ->Args({UnFramePoiFF, 1024, Importazione})
    ->Args({AudioPoiZeri, 2048, LettoreTag})
    ->Args({TagPoiZeri, 2048, LettoreTag})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    cartella(); // files made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
