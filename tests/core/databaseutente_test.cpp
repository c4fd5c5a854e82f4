// Protected profiles: a creation killed at any point never leaves a file that opens
// without its key, and files that are no database are never taken as profiles.

#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/statologin.h"
#include "core/ui/frmutenti.h"
#include "platform/dialogs.h"
#include "support/profiloantico.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

const QString kPassword = QStringLiteral("segreta");
const char* const kChildVariable = "VELMORA_CREA_PROFILO";
const QByteArray kStarted = "CREAZIONE-AVVIATA";

int errorOf(const QString& path, const QString& password) {
    try {
        ApriDatabaseUtente(path, password);
    } catch (const dao::DaoError& e) {
        return e.Number();
    }
    return 0;
}

// Starts this test program as a child that creates the profile, and returns once it is
// about to begin.
void startCreation(QProcess& child, const QString& path) {
    ASSERT_TRUE(
        testenv::avviaFiglio(child, "ProfiloFiglio.DISABLED_Crea", {{kChildVariable, path}}));
    // A child built with the sanitizers on a busy machine may stay silent for seconds.
    const QByteArray out = testenv::attendiUscita(child, kStarted);
    ASSERT_TRUE(out.contains(kStarted)) << out.toStdString();
}

} // namespace

// Not a test: the job of the child process that the test below starts and kills.
TEST(ProfiloFiglio, DISABLED_Crea) {
    const QString path = qEnvironmentVariable(kChildVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "started only as a child process";
    std::fputs(kStarted.constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    EXPECT_TRUE(CreaDatabaseUtente(path, kPassword));
}

TEST(ProfiloProtetto, CreationKilledAtRandomPointsNeverLeavesAFileThatOpensWithoutTheKey) {
    const QString folder = testenv::programFolder();
    // One creation run to the end tells how long the kills have to spread over.
    qint64 span = 0;
    {
        QProcess child;
        startCreation(child, folder + "/misura.dat");
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(child.waitForFinished(2 * testenv::kAttesa));
        span = t.elapsed() + 1;
        ASSERT_EQ(errorOf(folder + "/misura.dat", {}), dao::err::NotValidPassword);
    }
    QRandomGenerator random(14);
    QString killedEarly;
    for (int i = 0; i < 16; ++i) {
        const QString path = folder + QStringLiteral("/p%1.dat").arg(i);
        QProcess child;
        startCreation(child, path);
        QThread::usleep(random.bounded(quint32(span * 1000)));
        child.kill();
        child.waitForFinished(testenv::kAttesa);
        SCOPED_TRACE(i);
        if (QFileInfo::exists(path)) {
            EXPECT_EQ(errorOf(path, {}), dao::err::NotValidPassword);
            EXPECT_EQ(errorOf(path, kPassword), 0);
        } else if (killedEarly.isEmpty()) {
            killedEarly = path;
        }
    }
    // Whatever a killed creation left behind is no profile, and the next creation of that
    // name clears it.
    QStringList profiles = QDir(folder).entryList({"*.dat"}, QDir::Files | QDir::Hidden);
    for (const QString& name : std::as_const(profiles))
        EXPECT_NE(errorOf(folder + '/' + name, {}), 0) << name.toStdString();
    if (!killedEarly.isEmpty()) {
        EXPECT_TRUE(CreaDatabaseUtente(killedEarly, kPassword));
        const QString name = QFileInfo(killedEarly).fileName();
        EXPECT_EQ(QDir(folder).entryList({name + "*"}, QDir::Files | QDir::Hidden),
                  QStringList({name}));
    }
}

TEST(ProfiloProtetto, EmptyOrJunkProfileIsReportedDamagedWhateverThePassword) {
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", {}},
        {"half a page of zeros", QByteArray(512, '\0')},
        {"whole pages of zeros", QByteArray(8192, '\0')},
        {"whole pages of text", QByteArray(4096, 'a')},
    };
    for (const auto& c : cases) {
        const QString path = testenv::writeFile("program/junk.dat", c.content);
        for (const QString& pwd : {QString(), kPassword})
            EXPECT_EQ(errorOf(path, pwd), dao::err::NotAValidDatabase) << c.name;
        EXPECT_EQ(QFileInfo(path).size(), c.content.size()) << c.name; // left as it was
    }
}

// The empty file a killed creation of an earlier version left: logging in with a password
// says the file is damaged and opens nothing; the file stays as it was.
TEST(ProfiloProtetto, LoginToAnEmptyProfileSaysItIsDamaged) {
    dialogs::ScriptGuard script;
    const QString path = testenv::writeFile("program/Bruno.dat", {});
    DatabaseCorrente.Close();
    frmUtenti w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    ASSERT_EQ(w.Combo1->currentText(), "Bruno");
    w.txtPass->setText(kPassword);
    w.LabelOK_Click();
    ASSERT_TRUE(script->last("msgbox"));
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Il file del profilo è danneggiato"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(DatabaseCorrente.IsOpen());
    EXPECT_TRUE(FileUtenteCorrente.isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

namespace {

QString sqlDi(dao::Database& db, const QString& nome) {
    const std::unique_ptr<dao::Recordset> rs =
        db.OpenRecordset(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {nome});
    return rs->EOF() ? QString() : rs->Fields(0).Value().toString();
}

// A table put back under the same name with another text, its column kinds left in place.
void ricrea(dao::Database& db, const QString& nome, const QString& sql) {
    db.Execute("DROP TABLE " + dao::QuoteName(nome));
    db.Execute(sql);
}

void aggiungiCheck(dao::Database& db, const QString& nome, const QString& vincolo) {
    const QString sql = sqlDi(db, nome);
    ricrea(db, nome, sql.chopped(1) + ", " + vincolo + ")");
}

} // namespace

// Only what the program itself makes passes for a profile: a table that takes what the
// program writes, with a constraint, trigger or index added, would make every save fail.
// Profiles of every earlier version pass, protected ones with their 1024-byte pages too.
TEST(StrutturaProfilo, OnlyATableAsTheProgramMakesItPasses) {
    using Cambio = std::function<void(dao::Database&)>;
    const Cambio nessuno = [](dao::Database&) {};
    const struct {
        const char* nome;
        bool primeVersioni; // the file as the first versions made it, else as today
        Cambio cambio;
        bool profilo;
    } casi[] = {
        {"a new profile", false, nessuno, true},
        {"every collection", false,
         [](dao::Database& db) {
             for (int i = 1; i <= NumeroCollezioni; ++i)
                 if (i != colFilm)
                     CreaTabellaCollezione(db, i, NomeCollezione(i));
         },
         true},
        {"the first versions' profile", true, nessuno, true},
        {"the first versions' profile once opened to write: the index over the counter", true,
         [](dao::Database& db) { db.OpenRecordset("Cartoline"); }, true},
        {"a table of the first versions beside one of today", true,
         [](dao::Database& db) { CreaTabellaCollezione(db, colFilm, "Film"); }, true},
        {"CHECK (0) on Film", false,
         [](dao::Database& db) { aggiungiCheck(db, "Film", "CHECK (0)"); }, false},
        {"a title that may not be empty", false,
         [](dao::Database& db) {
             ricrea(db, "Film",
                    sqlDi(db, "Film")
                        .replace(R"("titolo" VARCHAR(255))", R"("titolo" VARCHAR(255) NOT NULL)"));
         },
         false},
        {"a trigger on Film", false,
         [](dao::Database& db) {
             db.Execute("CREATE TRIGGER t BEFORE INSERT ON Film BEGIN SELECT RAISE(ABORT, 'no'); "
                        "END");
         },
         false},
        {"a view", false,
         [](dao::Database& db) { db.Execute("CREATE VIEW v AS SELECT titolo FROM Film"); }, false},
        {"a unique index on the titles", false,
         [](dao::Database& db) { db.Execute("CREATE UNIQUE INDEX u ON Film (titolo)"); }, false},
        {"a title's size cut to one letter", false,
         [](dao::Database& db) {
             db.Execute("UPDATE MSysColumns SET Size = 1 WHERE TableName = 'Film' AND "
                        "Name = 'titolo'");
         },
         false},
        {"column kinds of a collection not there", false,
         [](dao::Database& db) {
             db.Execute("INSERT INTO MSysColumns VALUES ('Libri', 0, 'id', 4, 0, 16, 0)");
         },
         false},
        {"a check of the first versions changed", true,
         [](dao::Database& db) {
             ricrea(db, "Cartoline",
                    sqlDi(db, "Cartoline")
                        .replace(R"(dao_check("paese", 10, 255, 1) <> 3163)",
                                 R"(dao_check("paese", 10, 1, 1) <> 3163)"));
         },
         false},
        {"CHECK (0) on a table of the first versions", true,
         [](dao::Database& db) { aggiungiCheck(db, "Cartoline", "CHECK (0)"); }, false},
    };
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString file = testenv::root() + QStringLiteral("/p%1.dat").arg(++n);
        if (c.primeVersioni) {
            ASSERT_TRUE(testenv::ScriviProfiloPrimeVersioni(file, kPassword.toUtf8()));
        } else {
            ASSERT_TRUE(CreaDatabaseUtente(file, kPassword));
            dao::Database db = ApriDatabaseUtente(file, kPassword);
            CreaTabellaCollezione(db, colFilm, "Film");
        }
        {
            dao::Database db = ApriDatabaseUtente(file, kPassword);
            c.cambio(db);
        }
        dao::Database db =
            dao::DBEngine::OpenDatabase(file, false, true, StringaConnessione(kPassword));
        EXPECT_EQ(StrutturaProfilo(db), c.profilo);
    }
}
