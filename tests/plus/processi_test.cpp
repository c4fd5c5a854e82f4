#include "core/ui/utilitafinestre.h"
#include "platform/instance.h"
#include "plus/ambiente.h"
#include "plus/modello.h"
#include "support/testenv.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment ambiente() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "velmora.plus.info=true");
    if (!env.contains("LSAN_OPTIONS"))
        env.insert("LSAN_OPTIONS", "suppressions=" VELMORA_SOURCE_DIR "/tests/lsan.supp");
    return env;
}

} // namespace

// The add-on as the user meets it: a second copy ends at once, and the main program's
// command finds the running one by its title and brings it forward.
TEST(Processi, ASecondCopyEndsAndTheMainProgramRaisesTheRunningOne) {
    InizializzaAmbiente();
    CreaCollezione("Orologi", QString());
    ChiudiDatabase();
    const QString programma = testenv::builtProgramFolder() + "/VelmoraPlus";

    QProcess primo;
    primo.setProcessEnvironment(ambiente());
    primo.start(programma, {});
    ASSERT_TRUE(primo.waitForStarted(testenv::kAttesa));
    ASSERT_TRUE(
        testenv::attendi([] { return TrovaFinestra("PLUS for Velmora", false); }, testenv::kAttesa))
        << primo.readAllStandardError().toStdString();
    EXPECT_TRUE(instance::FindWindowTitle("PLUS for Velmora - versione 1.0.1 BETA", true));

    QProcess secondo;
    secondo.setProcessEnvironment(ambiente());
    secondo.start(programma, {});
    ASSERT_TRUE(secondo.waitForFinished(testenv::kAttesa));
    EXPECT_EQ(secondo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(secondo.exitCode(), 0);

    // What the main program's command does when it started the add-on earlier.
    ASSERT_TRUE(instance::ActivateWindowTitle("PLUS for Velmora", false));
    QByteArray errori;
    EXPECT_TRUE(testenv::attendi(
        [&] {
            errori += primo.readAllStandardError();
            return errori.contains("finestra principale in primo piano");
        },
        testenv::kAttesa))
        << errori.toStdString();
    EXPECT_EQ(primo.state(), QProcess::Running);

    primo.terminate();
    if (!primo.waitForFinished(testenv::kAttesa)) {
        primo.kill();
        primo.waitForFinished(testenv::kAttesa);
    }
}
