// RTF export of a collection of 100 records, each with its own 1 MB JPEG photograph: the
// whole export (walking the records, embedding the pictures, writing the file) against
// writing the same bytes alone, and the export's peak memory above the process's base.
// Targets: BM_EsportaRtf within 3x BM_ScriviStessiByte; BM_PiccoMemoria's sopra_base_MiB
// within 64.

#include "core/collezioni.h"
#include "exchange/esportatori.h"
#include "platform/scrivifile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kRecord = 100;
constexpr qint64 kByteFoto = 1024 * 1024;

// A photograph-like JPEG of about a megabyte: noise keeps the encoder from making it small.
QByteArray fotografia() {
    QRandomGenerator caso(7);
    for (int lato = 600;; lato += 50) {
        QImage img(lato, lato * 3 / 4, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* riga = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                riga[x] = 0xff000000u | (caso.generate() & 0xffffffu);
        }
        QByteArray jpeg;
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPEG", 75);
        if (jpeg.size() >= kByteFoto)
            return jpeg;
    }
}

// The collection and its photographs, in a folder of their own; made once for the run, or
// opened again in the child that measures memory.
struct Archivio {
    QString cartella;
    dao::Database db;
    std::unique_ptr<dao::Recordset> rs;
    QString file() const { return cartella + "/foto.rtf"; }
};

void apri(Archivio& a) {
    a.db = dao::DBEngine::OpenDatabase(a.cartella + "/bench.dat", false, false, {});
    a.rs = a.db.OpenRecordset(NomeCollezione(colImmagini));
}

// VELMORA_BENCH_CARTELLA names a folder to work in and keep, so the exported document can
// be opened afterwards (in a word processor, say); otherwise a temporary one is used.
Archivio& archivio() {
    static QTemporaryDir dir;
    static const std::unique_ptr<Archivio> a = [] {
        auto p = std::make_unique<Archivio>();
        p->cartella = qEnvironmentVariable("VELMORA_BENCH_CARTELLA", dir.path());
        QFile::remove(p->cartella + "/bench.dat");
        {
            dao::Database db = dao::DBEngine::CreateDatabase(p->cartella + "/bench.dat", {});
            CreaTabellaCollezione(db, colImmagini, NomeCollezione(colImmagini));
            const QByteArray jpeg = fotografia();
            dao::Transaction t(db);
            for (int r = 0; r < kRecord; ++r) {
                const QString foto = p->cartella + QStringLiteral("/foto%1.jpg").arg(r);
                QFile f(foto);
                if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
                    std::abort();
                db.Execute("INSERT INTO Immagini (titolo, immagine, descrizione) VALUES (?, ?, ?)",
                           {QStringLiteral("Foto %1").arg(r), foto,
                            QStringLiteral("Una fotografia di prova, numero %1").arg(r)});
            }
            t.Commit();
        }
        apri(*p);
        return p;
    }();
    return *a;
}

const QString kModello = QStringLiteral("Foto %R di %T");

bool esporta(Archivio& a) {
    return EsportaSuFile(FormatoEsportazione::Rtf, AmbitoEsportazione::Collezione, *a.rs,
                         colImmagini, kModello, a.file()) == EsitoEsportazione::Ok;
}

// The export command's own path: the document goes to the file as it is made.
void BM_EsportaRtf(benchmark::State& state) {
    Archivio& a = archivio();
    for (auto _ : state)
        if (!esporta(a))
            state.SkipWithError("file non scritto");
    state.SetBytesProcessed(state.iterations() * QFile(a.file()).size());
}

void BM_ScriviStessiByte(benchmark::State& state) {
    Archivio& a = archivio();
    if (!esporta(a)) {
        state.SkipWithError("file non scritto");
        return;
    }
    QFile f(a.file());
    f.open(QIODevice::ReadOnly);
    const QByteArray dati = f.readAll();
    for (auto _ : state)
        if (!ScriviFileIntero(a.file(), dati))
            state.SkipWithError("file non scritto");
    state.SetBytesProcessed(state.iterations() * dati.size());
}

// The process's peak resident memory so far. Read from its own memory map's high-water
// mark: the peak that getrusage reports carries over from the parent through fork and exec.
double piccoMiB() {
    QFile stato(QStringLiteral("/proc/self/status"));
    if (!stato.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& riga : stato.readAll().split('\n'))
        if (riga.startsWith("VmHWM:"))
            return riga.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; // kB
    return -1;
}

// A child process opens the collection (its base), exports it once and reports both peaks.
void BM_PiccoMemoria(benchmark::State& state) {
    Archivio& a = archivio();
    double base = 0, picco = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--esporta-una-volta", a.cartella});
        if (!p.waitForFinished(600000)) {
            state.SkipWithError("il processo figlio non ha finito");
            return;
        }
        const QStringList valori = QString::fromUtf8(p.readAllStandardOutput()).split(' ');
        if (valori.size() != 2) {
            state.SkipWithError("il processo figlio non ha esportato");
            return;
        }
        base = valori[0].toDouble();
        picco = valori[1].toDouble();
    }
    state.counters["base_MiB"] = base;
    state.counters["picco_MiB"] = picco;
    state.counters["sopra_base_MiB"] = picco - base;
    state.counters["file_MiB"] = double(QFile(a.file()).size()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_EsportaRtf)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ScriviStessiByte)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PiccoMemoria)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--esporta-una-volta") == 0) {
        Archivio a;
        a.cartella = QString::fromLocal8Bit(argv[2]);
        apri(a);
        a.rs->MoveLast();
        a.rs->MoveFirst();
        const double base = piccoMiB();
        if (!esporta(a))
            return 1;
        std::printf("%.1f %.1f", base, piccoMiB());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
