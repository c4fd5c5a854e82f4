// Protected profiles: a creation killed at any point never leaves a file that opens
// without its key, and files that are no database are never taken as profiles.

#include "core/databaseutente.h"
#include "core/statologin.h"
#include "core/ui/frmutenti.h"
#include "platform/dialogs.h"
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
