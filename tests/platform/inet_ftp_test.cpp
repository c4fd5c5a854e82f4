/*
 * Uploads files through the FTP client to a test server and judges the result three ways: by the
 * FtpResult of each call, by the bytes found under the server's root folder and by the server's
 * log of commands. The fixture sets address, login and timeouts first; a test then picks the
 * remote folder with ChangeDir and sends with Put. Tests that need unusable input or a slow last
 * reply build their own server and client. Put returns when the upload is over but lets Qt events
 * run meanwhile, so a callback or timer can watch, disturb or cancel it.
 */
#include "platform/inet_ftp.h"
#include "support/serviziprova.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using inet::Ftp;
using inet::FtpResult;

namespace {

// A file that can't be opened gives a marker text, so a missing upload is not mistaken for an
// empty one.
QByteArray leggi(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

int conta(const QStringList& comandi, const QString& inizio) {
    int n = 0;
    for (const QString& c : comandi)
        n += c.startsWith(inizio) ? 1 : 0;
    return n;
}

// GoogleTest builds a new fixture for each test, so every command log starts empty. The client is
// declared after the server and is therefore destroyed first, while the server still exists.
class FtpReale : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running without a server.
        ASSERT_TRUE(server.avviato());
        ftp.setServer(server.indirizzo());
        ftp.setUserName(QStringLiteral("mario"));
        ftp.setPassword(QStringLiteral("segreta"));
        // The wait constant is in milliseconds, hence the division to get seconds.
        ftp.setConnectTimeout(testenv::kAttesa / 1000);
        ftp.setStallTimeout(testenv::kAttesa / 1000);
    }
    testenv::ServerFtp server;
    Ftp ftp;
};

TEST_F(FtpReale, FilesArriveWithTheirBytesInTheChosenFolder) {
    QDir(server.radice()).mkpath(QStringLiteral("sito web"));
    QByteArray dati;
    // Since 7 and 256 share no factor, the low byte runs through all 256 values, among them NUL,
    // CR and LF. A transfer that converts line ends or stops at NUL would change the data.
    for (int i = 0; i < 200000; ++i)
        dati.append(char(i * 7));
    const QString locale = testenv::writeFile(QStringLiteral("locale/1.htm"), dati);

    EXPECT_EQ(ftp.ChangeDir(QStringLiteral("sito web")), FtpResult::Complete)
        << ftp.ErrorText().toStdString();
    EXPECT_EQ(ftp.Put(locale, QStringLiteral("1.htm")), FtpResult::Complete)
        << ftp.ErrorText().toStdString();
    EXPECT_EQ(ftp.Put(locale, QStringLiteral("copia è.htm")), FtpResult::Complete);
    EXPECT_EQ(leggi(server.radice() + "/sito web/1.htm"), dati);
    EXPECT_EQ(leggi(server.radice() + QStringLiteral("/sito web/copia è.htm")), dati);
    const QStringList comandi = server.comandi();
    // Two files went up after a single CWD, so the second Put stays in the folder already chosen.
    EXPECT_EQ(conta(comandi, "CWD sito web"), 1) << comandi.join('\n').toStdString();
    EXPECT_EQ(conta(comandi, "USER"), 1) << "one login for the whole exchange";
}

TEST_F(FtpReale, NoFolderSendsNoCwd) {
    const QString locale = testenv::writeFile(QStringLiteral("a.txt"), "abc");
    EXPECT_EQ(ftp.ChangeDir({}), FtpResult::Complete) << ftp.ErrorText().toStdString();
    EXPECT_EQ(ftp.Put(locale, QStringLiteral("a.txt")), FtpResult::Complete);
    EXPECT_EQ(leggi(server.radice() + "/a.txt"), "abc");
    EXPECT_EQ(conta(server.comandi(), "CWD"), 0);
}

TEST_F(FtpReale, RefusedLoginFolderAndUploadFail) {
    const QString locale = testenv::writeFile(QStringLiteral("a.txt"), "abc");
    EXPECT_EQ(ftp.ChangeDir(QStringLiteral("manca")), FtpResult::Failed);

    Ftp sbagliata;
    sbagliata.setServer(server.indirizzo());
    sbagliata.setUserName(QStringLiteral("mario"));
    sbagliata.setPassword(QStringLiteral("errata"));
    EXPECT_EQ(sbagliata.ChangeDir({}), FtpResult::Failed);

    // The same client recovers after the missing folder, so the next failure comes from the absent
    // local file and not from a leftover error.
    EXPECT_EQ(ftp.ChangeDir({}), FtpResult::Complete);
    EXPECT_EQ(ftp.Put(testenv::root() + "/non-esiste", QStringLiteral("x")), FtpResult::Failed);
}

TEST_F(FtpReale, ACommandDuringAnotherIsRefusedAsBusy) {
    QByteArray grande(4 * 1024 * 1024, 'x');
    const QString locale = testenv::writeFile(QStringLiteral("grande.bin"), grande);
    FtpResult durante = FtpResult::None;
    ftp.setProgress([&](qint64, qint64) {
        // The check for None lets the nested Put run once: its result replaces None, and later
        // progress calls skip it. The outer upload must still end as Complete.
        if (durante == FtpResult::None && ftp.StillExecuting())
            durante = ftp.Put(locale, QStringLiteral("altro.bin"));
    });
    EXPECT_EQ(ftp.Put(locale, QStringLiteral("grande.bin")), FtpResult::Complete);
    EXPECT_EQ(durante, FtpResult::Busy);
    EXPECT_FALSE(QFile::exists(server.radice() + "/altro.bin"));
}

TEST(Ftp, UnusableInputIsRefusedBeforeAnythingIsSent) {
    testenv::ServerFtp server;
    ASSERT_TRUE(server.avviato());
    const QString locale = testenv::writeFile(QStringLiteral("a.txt"), "abc");
    struct Caso {
        const char* nome;
        QString server, cartella, remoto;
    } casi[] = {
        {"empty server", "", "", "a.txt"},
        {"http address", "http://" + server.indirizzo(), "", "a.txt"},
        {"CR LF in folder", server.indirizzo(), "sito\r\nDELE a.txt", "a.txt"},
        {"LF in name", server.indirizzo(), "", "a.txt\nDELE x"},
        {"slash in name", server.indirizzo(), "", "../a.txt"},
    };
    for (const Caso& c : casi) {
        Ftp ftp;
        ftp.setServer(c.server);
        ftp.setUserName(QStringLiteral("mario"));
        ftp.setPassword(QStringLiteral("segreta"));
        const FtpResult cd = ftp.ChangeDir(c.cartella);
        const FtpResult put = ftp.Put(locale, c.remoto);
        // Either call may be the one that refuses, because a bad remote name is not known until
        // Put.
        EXPECT_TRUE(cd == FtpResult::Refused || put == FtpResult::Refused) << c.nome;
    }
    // A line break ends an FTP command, so text sent on unchanged would show up in the log as a
    // DELE of its own.
    EXPECT_EQ(server.comandi().filter(QStringLiteral("DELE")).size(), 0);
}

TEST(Ftp, FolderSegmentsAreEncoded) {
    // Segments are percent-encoded one by one and each gets a closing slash, so "a//b/" becomes
    // "a/b/". A leading slash turns into %2F, because in an FTP URL a plain one would still mean
    // the login folder.
    struct Caso {
        const char* nome;
        QString cartella;
        QString atteso;
        bool ok;
    } casi[] = {
        {"empty", "", "", true},
        {"relative", "a/b", "a/b/", true},
        {"from root", "/www", "%2Fwww/", true},
        {"blank and percent", "il mio%sito", "il%20mio%25sito/", true},
        {"question mark and hash", "a?b#c", "a%3Fb%23c/", true},
        {"doubled slashes", "a//b/", "a/b/", true},
        {"line break", "a\rb", "", false},
    };
    for (const Caso& c : casi) {
        // Starts as false, so a call that never sets it fails the rows that expect true.
        bool ok = false;
        EXPECT_EQ(Ftp::EncodedPath(c.cartella, &ok), c.atteso) << c.nome;
        EXPECT_EQ(ok, c.ok) << c.nome;
    }
}

TEST(FtpLento, EventsKeepRunningWhileTheServerHoldsOrTricklesTheLastReply) {
    struct Caso {
        const char* nome;
        const char* fine;
        bool annulla; // the window is closed while the reply is awaited
        FtpResult atteso;
    } casi[] = {
        {"reply held, window closed", "trattieni", true, FtpResult::Cancelled},
        {"reply trickled", "goccia", false, FtpResult::Complete},
    };
    const QString locale = testenv::writeFile(QStringLiteral("pagina.htm"), "pagina");
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        testenv::ServerFtp server(QStringLiteral("mario"), QStringLiteral("segreta"),
                                  {QStringLiteral("--fine"), QString::fromLatin1(c.fine)});
        ASSERT_TRUE(server.avviato());
        Ftp ftp;
        ftp.setServer(server.indirizzo());
        ftp.setUserName(QStringLiteral("mario"));
        ftp.setPassword(QStringLiteral("segreta"));
        // Events that arrive while the upload waits for the server's last reply.
        int durante = 0;
        QTimer finestra;
        QObject::connect(&finestra, &QTimer::timeout, [&] {
            // The log entry shows that just the last reply is outstanding. Ticks during login or
            // transfer are not counted, so the count proves that events run in this final wait.
            if (ftp.StillExecuting() &&
                server.comandi().contains(QStringLiteral("RISPOSTA FINALE TRATTENUTA"))) {
                ++durante;
                if (c.annulla)
                    ftp.Cancel();
            }
        });
        finestra.start(50);
        EXPECT_EQ(ftp.Put(locale, QStringLiteral("pagina.htm")), c.atteso)
            << ftp.ErrorText().toStdString();
        EXPECT_GT(durante, 0) << "no event ran while the reply was awaited";
        EXPECT_FALSE(ftp.StillExecuting());
        // Holds for the cancelled case too, since the cancel comes after the file's bytes have
        // arrived.
        EXPECT_EQ(leggi(server.radice() + "/pagina.htm"), "pagina");
    }
}

} // namespace
