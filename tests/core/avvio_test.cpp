/*
 * Checks the program's start: the command line leads either to the login or to the tag editor, and
 * preparing the paths also clears the login state.
 */
#include "core/statologin.h"
#include "core/ui/avvio.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

TEST(Avvio, CommandLineChoosesLoginOrTagEditor) {
    struct {
        QStringList args;
        bool login;
        const char* tag;
    } casi[] = {{{"velmora"}, true, ""},
                {{"velmora", "OPEN"}, false, "OPEN"},
                {{"velmora", "/musica/Brano uno.mp3"}, false, "/musica/Brano uno.mp3"},
                {{"velmora", "/musica/Brano", "uno.mp3"}, false, "/musica/Brano uno.mp3"}};
    for (const auto& c : casi) {
        bool login = false;
        QString tag;
        // Arguments after the program name are joined with one space, so a path split in two,
        // "/musica/Brano" and "uno.mp3", reaches the tag editor whole.
        Main(RigaComando(c.args), {[&] { login = true; }, [&](const QString& t) { tag = t; }});
        EXPECT_EQ(login, c.login);
        EXPECT_EQ(tag, QString::fromUtf8(c.tag));
    }
}

TEST(Avvio, ProgramFolderEndsWithOneSlashAndLoginStateStartsEmpty) {
    FileUtenteCorrente = "x.dat";
    PasswordUtenteCorrente = "pw";
    InizializzaPercorsi();
    EXPECT_EQ(PercorsoProgramma, testenv::programFolder() + "/");
    EXPECT_TRUE(FileUtenteCorrente.isEmpty());
    EXPECT_TRUE(PasswordUtenteCorrente.isEmpty());
    // The root folder already ends with a slash and must not become "//".
    qputenv("VELMORA_HOME", "/");
    EXPECT_EQ(CartellaProgramma(), "/");
}
