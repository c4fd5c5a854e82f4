// What a user waits for between the login click and the first book on screen, in the
// program's own windows: a password-protected profile whose books collection holds 1,000,
// 100,000 and 1,000,000 records. One iteration is the login window's OK click (the key
// derived and the profile opened), the main window made and shown with the entry window on
// its summary page (which counts every collection), the books page chosen, and the events
// processed until record 1 has been painted on that page ("1" in the record bar, the first
// book's title in its box, "Record 1 di N" in the status bar).
//
// The process's own start (launch, libraries, the application object, the login window
// shown) is not in the figure: the login window is up and the password typed before the
// click. Between iterations everything is closed and destroyed (windows, recordsets,
// database, login state), so each one opens the profile cold within the process; what a
// process keeps once made (Qt's fonts and style, the operating system's file cache) stays
// warm, and an untimed login per run makes that so for the first iteration too.
//
// `bench_profilo_accesso_bench --open-once FILE BOOKS` runs one login to record 1 in a
// process of its own and prints its peak memory and that login's time; the benchmark starts
// itself that way for the peak_MiB and fresh_ms counters (the latter with every first-use
// cost of a fresh process in it) and for launch_ms: from the launch to record 1 painted, the
// login window shown and the password typed at once, as a user starting the program waits.

#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "core/ui/frmutenti.h"
#include "entry/legami.h"
#include "entry/ui/frminserimento.h"
#include "mainwin/ui/frm1.h"
#include "music/ui/finestremusica.h"
#include "platform/dialogs.h"
#include "platform/widgets/applicazione.h"

#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

const QString kPassword = QStringLiteral("chiave");

// The title of book n; the first one's is what the page must show.
QString titolo(int n) {
    static const QString titoli[] = {
        QStringLiteral("La casa sul lago"),      QStringLiteral("Il viaggio d'inverno"),
        QStringLiteral("Storie di mare"),        QStringLiteral("Le stagioni del borgo"),
        QStringLiteral("Un'estate in collina"),  QStringLiteral("Lettere da lontano"),
        QStringLiteral("Il ponte di pietra"),    QStringLiteral("La notte dei fuochi"),
        QStringLiteral("Cronache di provincia"), QStringLiteral("Il quaderno rosso"),
    };
    return QStringLiteral("%1, vol. %2").arg(titoli[n % 10]).arg(n / 10 + 1);
}

// A protected profile of the program folder whose books collection holds `righe` records,
// made once per size with the program's own functions; the rows go in through one prepared
// insert in transactions of 50,000, since a million record-layer updates take too long.
QString profilo(int righe) {
    static std::map<int, QString> fatti;
    QString& path = fatti[righe];
    if (!path.isEmpty())
        return path;
    path = PercorsoProgramma + QStringLiteral("libri_%1.dat").arg(righe);
    if (!CreaDatabaseUtente(path, kPassword))
        return path = QString();
    dao::Database db = ApriDatabaseUtente(path, kPassword);
    CreaTabellaCollezione(db, colLibri, NomeCollezione(colLibri));
    QStringList colonne, segni;
    const auto& schema = SchemaCollezione(colLibri);
    for (size_t i = 1; i < schema.size(); ++i) { // "id" numbers itself
        colonne << dao::QuoteName(schema[i].Name);
        segni << QStringLiteral("?");
    }
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(dao::QuoteName(NomeCollezione(colLibri)), colonne.join(QStringLiteral(", ")),
                 segni.join(QStringLiteral(", ")));
    static const QString nomi[] = {QStringLiteral("Maria"),  QStringLiteral("Luca"),
                                   QStringLiteral("Giulia"), QStringLiteral("Paolo"),
                                   QStringLiteral("Elena"),  QStringLiteral("Franco")};
    static const QString cognomi[] = {QStringLiteral("Rossi"),  QStringLiteral("Bianchi"),
                                      QStringLiteral("Ferri"),  QStringLiteral("Marini"),
                                      QStringLiteral("Greco"),  QStringLiteral("Fontana"),
                                      QStringLiteral("Moretti")};
    const QDateTime quando(QDate(2023, 3, 1), QTime(9, 0));
    for (int fatte = 0; fatte < righe;) {
        dao::Transaction t(db);
        for (int r = 0; r < 50000 && fatte < righe; ++r, ++fatte) {
            const int n = fatte;
            // Column order as the schema has it: titolo, autore, editore, anno, isbn,
            // collana, riassunto, immagine, giudizio, data_inserimento.
            const QVariantList valori{
                titolo(n),
                QStringLiteral("%1 %2").arg(nomi[n % 6], cognomi[n / 6 % 7]),
                QStringLiteral("Edizioni del Portico %1").arg(n % 120),
                1950 + n % 75,
                QStringLiteral("978-88-%1-%2").arg(n % 90 + 10).arg(n, 6, 10, QLatin1Char('0')),
                QStringLiteral("I Narratori %1").arg(n % 25),
                QStringLiteral("Un racconto di famiglia tra due guerre, scritto con cura; "
                               "letto nell'estate %1.")
                    .arg(1990 + n % 35),
                QStringLiteral("/home/utente/Immagini/libri/%1.jpg").arg(n),
                n % 11,
                quando.addSecs(n)};
            db.Execute(insert, valori);
        }
        t.Commit();
    }
    db.Close();
    return path;
}

// Notes the first paint of a box once it holds the expected text.
class Dipinto : public QObject {
public:
    Dipinto(QWidget* superficie, std::function<bool()> pronto) : m_pronto(std::move(pronto)) {
        superficie->installEventFilter(this);
    }
    bool fatto = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !fatto && m_pronto())
            fatto = true;
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool()> m_pronto;
};

// One login as the user makes it, the windows torn down again by the destructor.
class Accesso {
public:
    explicit Accesso(const QString& path) : m_nome(QFileInfo(path).completeBaseName()) {
        frmUtenti::MostraFinestraPrincipale = [this] {
            m_principale = std::make_unique<frm1>();
            m_principale->MDIForm_Load();
            m_principale->show();
        };
        m_login = std::make_unique<frmUtenti>();
        if (!m_login->Form_Load()) {
            m_errore = "another copy holds the program's lock";
            return;
        }
        const int voce = m_login->Combo1->findText(m_nome);
        if (voce < 0) {
            m_errore = "the profile is not listed";
            return;
        }
        m_login->Combo1->setCurrentIndex(voce);
        m_login->txtPass->setText(kPassword);
        m_login->show();
        // The login window fully drawn, as the user sees it before clicking.
        const QDeadlineTimer scadenza(60000);
        while (!(m_login->windowHandle() && m_login->windowHandle()->isExposed()) &&
               !scadenza.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
    }

    ~Accesso() {
        if (m_principale)
            m_principale->close(); // unloads the entry window, closes recordsets and profile
        m_principale.reset();
        frmInserimento::Scarica();
        ChiudiRecordsetCollezione(0);
        DatabaseCorrente.Close();
        m_login.reset();
        frmUtenti::MostraFinestraPrincipale = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        InizializzaPercorsi(); // nobody logged in
    }

    // From the OK click to record 1 of `righe` painted on the books page; false with the
    // reason in errore() when the program showed a box or did not get there.
    bool Entra(int righe) {
        if (!m_errore.isEmpty())
            return false;
        dialogs::ScriptGuard script;
        m_login->LabelOK_Click();
        if (!m_principale || !m_principale->isVisible())
            return fallito(script, "the main window did not open");
        frmInserimento& f = frmInserimento::Istanza();
        const Legame* l = nullptr;
        for (const Legame& legame : LegamiCollezione(colLibri))
            if (legame.tipo == TipoLegame::Casella && legame.colonna == QLatin1String("titolo"))
                l = &legame;
        CasellaTesto* casella = l ? f.Casella(colLibri, l->casella) : nullptr;
        if (!casella)
            return fallito(script, "the books page has no title box");
        const QString atteso = titolo(0);
        const QString stato = QStringLiteral("Record 1 di %1").arg(righe);
        Dipinto dipinto(casella->testo() ? casella->testo()->viewport() : casella->widget(), [&] {
            return f.txtRecord->text() == QLatin1String("1") && casella->Text() == atteso &&
                   m_principale->TestoPannello(1) == stato;
        });
        f.setTab(colLibri);
        const QDeadlineTimer scadenza(120000);
        while (!dipinto.fatto && !scadenza.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!dipinto.fatto)
            return fallito(script, "record 1 was not painted within two minutes");
        if (!script->shown.empty() && script->count("beep") != int(script->shown.size()))
            return fallito(script, "the program showed a box");
        return true;
    }

    QString errore() const { return m_errore; }

private:
    bool fallito(dialogs::ScriptGuard& script, const char* motivo) {
        m_errore = QString::fromUtf8(motivo);
        if (const auto* box = script->last(QStringLiteral("msgbox")))
            m_errore += QStringLiteral(": ") + box->Prompt;
        return false;
    }

    QString m_nome;
    QString m_errore;
    std::unique_ptr<frmUtenti> m_login;
    std::unique_ptr<frm1> m_principale;
};

// One login in a process of its own: its peak memory in MiB, the login's time in ms, and
// the time from the launch to record 1 on screen (the password typed at once).
struct ProcessoNuovo {
    double piccoMiB = 0;
    double accessoMs = 0;
    double avvioMs = 0;
};

ProcessoNuovo processoNuovo(const QString& path, int righe) {
    QProcess p;
    // A runtime folder of its own: this process holds the program's single-copy lock.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), PercorsoProgramma + QStringLiteral("run-figlio"));
    p.setProcessEnvironment(env);
    QElapsedTimer avvio;
    avvio.start();
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--open-once"), path, QString::number(righe)});
    // The child writes a line as soon as record 1 is painted, before it tears down.
    ProcessoNuovo esito;
    QByteArray uscita;
    const QDeadlineTimer scadenza(300000);
    while (!uscita.contains('\n') && !scadenza.hasExpired() && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        uscita += p.readAllStandardOutput();
    }
    esito.avvioMs = double(avvio.nsecsElapsed()) / 1e6;
    p.waitForFinished(300000);
    uscita += p.readAllStandardOutput();
    const QStringList parti = QString::fromUtf8(uscita).simplified().split(QLatin1Char(' '));
    if (parti.size() != 3 || parti[0] != QLatin1String("pronto"))
        return {};
    esito.piccoMiB = parti[1].toDouble();
    esito.accessoMs = parti[2].toDouble();
    return esito;
}

void BM_AccessoProfiloProtetto(benchmark::State& state) {
    const int righe = static_cast<int>(state.range(0));
    const QString path = profilo(righe);
    if (path.isEmpty()) {
        state.SkipWithError("the profile could not be made");
        return;
    }
    {
        // Untimed: what the process makes once (fonts, style, the saved window size).
        Accesso primo(path);
        if (!primo.Entra(righe)) {
            state.SkipWithError(qPrintable(primo.errore()));
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Accesso> accesso(std::in_place, path);
        state.ResumeTiming();
        const bool ok = accesso->Entra(righe);
        state.PauseTiming();
        const QString errore = accesso->errore();
        accesso.reset();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(qPrintable(errore));
            break;
        }
    }
    const ProcessoNuovo nuovo = processoNuovo(path, righe);
    if (nuovo.piccoMiB <= 0.0)
        state.SkipWithError("the login in a process of its own did not reach record 1");
    state.counters["peak_MiB"] = nuovo.piccoMiB;
    state.counters["fresh_ms"] = nuovo.accessoMs;
    state.counters["launch_ms"] = nuovo.avvioMs;
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_AccessoProfiloProtetto)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool unaVolta = argc == 4 && std::strcmp(argv[1], "--open-once") == 0;
    // The settings and profiles of a folder of our own, never the user's; the child started
    // for the memory figure uses its parent's, with the profile already made there. Static,
    // so that it goes after the program's single-copy lock, which lives in it.
    static std::optional<QTemporaryDir> cartella;
    if (!unaVolta) {
        cartella.emplace();
        qputenv("VELMORA_HOME", cartella->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", cartella->path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", (cartella->path() + QStringLiteral("/run")).toUtf8());
    }
    Applicazione app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    dialogs::setApplicationTitle(QStringLiteral("Velmora"));
    InstallaFinestreMusica();
    InizializzaPercorsi();
    QDir().mkpath(qEnvironmentVariable("XDG_RUNTIME_DIR"));

    if (unaVolta) {
        QElapsedTimer tempo;
        double ms = 0;
        {
            Accesso accesso(QString::fromLocal8Bit(argv[2]));
            tempo.start();
            if (!accesso.Entra(std::atoi(argv[3]))) {
                std::fprintf(stderr, "%s\n", qPrintable(accesso.errore()));
                return 1;
            }
            ms = double(tempo.nsecsElapsed()) / 1e6;
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("pronto %.1f %.1f\n", double(usage.ru_maxrss) / 1024.0, ms);
            std::fflush(stdout);
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
