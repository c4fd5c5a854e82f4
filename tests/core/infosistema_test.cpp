/*
 * Checks how the system information program is found and started: a registry entry naming it comes
 * first, then an entry naming its folder, and with neither the desktop's own program on PATH. The
 * tests fill in these sources step by step, so the order of the search shows in what is found.
 */
#include "core/infosistema.h"
#include "support/testenv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using registry::Hive;

namespace {

// A failed ASSERT ends only this helper, so the calling test would still go on.
void scrivi(Hive h, const QString& chiave, const QString& nome, const registry::Value& v) {
    ASSERT_EQ(registry::CreateKey(h, chiave), registry::ERROR_SUCCESS);
    ASSERT_EQ(registry::SetValue(h, chiave, nome, v), registry::ERROR_SUCCESS);
}

registry::Value testo(const QString& t) {
    return {registry::REG_SZ, t, 0, {}};
}

// PATH pointed at a folder of the test's own for the test's lifetime.
class PercorsoProva {
public:
    PercorsoProva() : m_prima(qgetenv("PATH")) {
        qputenv("PATH", (testenv::root() + "/bin").toUtf8());
    }
    ~PercorsoProva() { qputenv("PATH", m_prima); }

private:
    QByteArray m_prima;
};

const QString chiaveMsinfo = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const QString chiaveCartella = "SOFTWARE\\Microsoft\\Shared Tools Location";

} // namespace

TEST(InfoSistema, GetKeyValueReadsStringsAndNumbersOnly) {
    const QString k = "SOFTWARE\\Prova";
    scrivi(Hive::LocalMachine, k, "s", testo("C:\\msinfo.exe"));
    // Numbers come back as signed 32-bit text: 0xFFFFFFFE is 4294967294, and less 4294967296 that
    // is -2.
    scrivi(Hive::LocalMachine, k, "n", {registry::REG_DWORD, {}, 0xFFFFFFFEu, {}});
    scrivi(Hive::LocalMachine, k, "b", {registry::REG_BINARY, {}, 0, "\x01\x02"});
    scrivi(Hive::LocalMachine, k, "lungo", testo(QString(1100, 'x')));

    QString r = "prima";
    EXPECT_TRUE(GetKeyValue(Hive::LocalMachine, k, "s", r));
    EXPECT_EQ(r, "C:\\msinfo.exe");
    EXPECT_TRUE(GetKeyValue(Hive::LocalMachine, "software\\PROVA", "N", r));
    EXPECT_EQ(r, "-2");
    r = "prima";
    // True does not mean that r was filled, so a caller has to set it beforehand. The failures
    // below differ: they return false and empty it.
    EXPECT_TRUE(GetKeyValue(Hive::LocalMachine, k, "b", r));
    EXPECT_EQ(r, "prima"); // another type leaves the result as it was
    for (const auto& [chiave, nome] :
         {std::pair{k, QString("manca")}, {k + "\\Nessuna", "s"}, {k, QString("lungo")}}) {
        r = "prima";
        EXPECT_FALSE(GetKeyValue(Hive::LocalMachine, chiave, nome, r));
        EXPECT_EQ(r, "");
    }
}

TEST(InfoSistema, ProgramFromTheFirstEntryElseFromTheFolderEntry) {
    // A named local, since a temporary would restore PATH at once.
    const PercorsoProva path;
    EXPECT_EQ(ProgrammaInfoSistema(), "");
    EXPECT_FALSE(AvviaInfoSistema());

    const QString cartella = testenv::root() + "/strumenti";
    scrivi(Hive::LocalMachine, chiaveCartella, "MSINFO", testo(cartella));
    EXPECT_EQ(ProgrammaInfoSistema(), ""); // no MSINFO32.EXE there
    // The folder entry counts only once the program is really in it, unlike the first entry below,
    // which is returned even when its file is missing.
    const QString programma = testenv::writeFile("strumenti/MSINFO32.EXE", "#!/bin/sh\n");
    EXPECT_EQ(ProgrammaInfoSistema(), programma);

    // A first entry that names a missing file wins; the folder entry is not consulted.
    scrivi(Hive::LocalMachine, chiaveMsinfo, "PATH", testo(testenv::root() + "/manca"));
    EXPECT_EQ(ProgrammaInfoSistema(), testenv::root() + "/manca");
    EXPECT_FALSE(AvviaInfoSistema());
}

TEST(InfoSistema, WithoutEntriesTheDesktopsOwnProgramOnPathStarts) {
    const PercorsoProva path;
    const QString log = testenv::root() + "/avviato.log";
    const QString programma =
        testenv::writeFile("bin/gnome-control-center",
                           QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(log).toUtf8());
    // The search of PATH passes over files that are not executable.
    QFile::setPermissions(programma, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ProgrammaInfoSistema(), programma);
    ASSERT_TRUE(AvviaInfoSistema());
    // The program runs on its own after the call returns, so its log is waited for, within a
    // limit.
    QDeadlineTimer limite(testenv::kAttesa);
    while (!QFile::exists(log) && !limite.hasExpired())
        QTest::qWait(20);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "info-overview\n"); // its system page
}
