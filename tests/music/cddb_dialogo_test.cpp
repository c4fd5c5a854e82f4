// The CDDB dialogue against a server on 127.0.0.1: the lines sent, the status lines, the
// framing of replies cut or merged across segments, slow and silent peers, time-outs.

#include "cddb_serverfinto.h"
#include "cdrom_immagine.h"
#include "core/impostazioni.h"
#include "music/cddbdialogo.h"
#include "platform/dialogs.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs whole lookups of ClientCDDB against a scripted server in the same process, then tests the
// parts it relies on by themselves. Each lookup leaves three traces to compare: the lines the
// server received, the status lines passed to the callback and the message boxes caught by the
// script guard. A case starts from the standard replies, replaces those it needs and calls
// interroga. The later tests need no server: they feed bytes straight to RisposteCDDB and check
// how the e-mail, server and time-out settings are turned into usable values.
const QString Hello = "cddb hello pinvelo7 host.example Velmora 3.5";
// The disc id follows from the other numbers. The tracks start at 150 / 75 = 2 and 18933 / 75 =
// 252 seconds, whose digits add up to 2 + 9 = 11, or 0b; the playing time is 510 - 2 = 508
// seconds, or 01fc; the last byte is the track count, 02.
const QString Query = "cddb query 0b01fc02 2 150 18933 510";
const QString Read = "cddb read rock 0b01fc02";
const QString Scaduto = "Errore, tempo di attesa scaduto";
// Ends just before the expected code; the cases below append that code and the reply received,
// line ends included.
const QString Improprio = "Errore, codice di risposta improprio.\r\nCodice Atteso: ";
// How a failed lookup's status list ends.
const QString FineScaduta = "Ricerca interrotta: tempo di attesa scaduto.";
const QString FineChiusa = "Ricerca interrotta: il server ha chiuso la connessione.";
const QString FineCodice = "Ricerca interrotta: risposta del server non prevista.";
const QString FineIllegibile = "Ricerca interrotta: risposta del server non leggibile.";
const QString FineTroppoLunga = "Ricerca interrotta: risposta del server troppo lunga.";

class DialogoCddb : public ::testing::Test {
protected:
    void SetUp() override {
        // A quarter of a real second per second of the dialogue: the default time-out of
        // ten is two and a half seconds, and every delay below keeps over a second clear of
        // the limit it tests, so a loaded machine lands on the same side of it.
        ClientCDDB::MsPerSecondo = 250;
        cd = CreaDiscoDueTracce();
        PreparaServerCddb(server);
    }
    // The scale is static and outlives the fixture, so it goes back to real seconds for the tests
    // that follow.
    void TearDown() override { ClientCDDB::MsPerSecondo = 1000; }

    // Real milliseconds of so many seconds of the dialogue.
    static int ms(double secondi) { return static_cast<int>(secondi * ClientCDDB::MsPerSecondo); }

    // Runs one lookup and gathers its status lines in stati, which the caller clears between runs.
    // A non-zero portaUsata replaces the server's own port.
    QString interroga(qint16 timeout = 10) {
        qint32 porta = portaUsata ? portaUsata : server.porta();
        const QString r =
            client.InterrogaCDDB("pinvelo7", "host.example", "127.0.0.1", porta, "Velmora", "3.5",
                                 timeout, cd, [this](const QString& l) { stati << l; });
        // Whatever happened, the connection ends.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return client.Socket()->state() == QAbstractSocket::UnconnectedState; },
            testenv::kAttesa));
        return r;
    }

    // Returns the prompts shown so far and checks on the way that each box has the information
    // style.
    QStringList messaggi() {
        QStringList out;
        for (const auto& m : script->shown) {
            EXPECT_EQ(m.Style, dialogs::vbInformation);
            out << m.Prompt;
        }
        return out;
    }

    dialogs::ScriptGuard script;
    ServerCddb server;
    ClientCDDB client;
    QString cd;
    QStringList stati;
    quint16 portaUsata = 0;
};

TEST_F(DialogoCddb, LookupReturnsTheWholeEntry) {
    struct Caso {
        const char* nome;
        std::function<void(ServerCddb&)> prepara;
    };
    const Caso casi[] = {
        {"greeting 201, each reply in one segment", [](ServerCddb&) {}},
        {"greeting 200, replies cut into small segments",
         [](ServerCddb& s) {
             s.saluto = Cddb("200 localhost CDDBP server v1.5.2PL0 ready\r\n").aPezzi(1);
             s.risposte["hello"] = {Cddb(HelloCddb).aPezzi(1)};
             s.risposte["query"] = {Cddb(QueryCddb).aPezzi(3)};
             s.risposte["read"] = {Cddb(VoceCddb).aPezzi(16)};
         }},
        {"disc id in capitals in the query reply",
         [](ServerCddb& s) {
             // The id is compared without regard to case, and the read command that follows must
             // still carry it in small letters.
             s.risposte["query"] = {Cddb("200 rock 0B01FC02 Artista Prova / Album Prova\r\n")};
         }},
        {"a wrong reply replaced in time",
         [](ServerCddb& s) {
             // The right reply is delayed by 15 dialogue seconds, 3750 real milliseconds. That is
             // past the default time-out of ten, yet the lookup must still succeed after the wrong
             // reply.
             s.risposte["hello"] = {Cddb("500 Unrecognized command.\r\n").dopo(ms(1)),
                                    Cddb(HelloCddb).dopo(ms(15))};
         }},
        {"read reply later than the time-out, within ten seconds more",
         [](ServerCddb& s) { s.risposte["read"] = {Cddb(VoceCddb).dopo(ms(15))}; }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        server.ricevute.clear();
        stati.clear();
        // Puts the standard replies back first, so that what one case replaced does not reach the
        // next.
        PreparaServerCddb(server);
        c.prepara(server);
        EXPECT_EQ(interroga(), QString::fromLatin1(VoceCddb));
        // The lookup can return before the server has read the closing quit, hence the wait for
        // the fourth line.
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return server.ricevute.size() == 4; }, testenv::kAttesa));
        EXPECT_EQ(server.ricevute, (QStringList{Hello, Query, Read, "quit"}));
        EXPECT_EQ(stati, StatiCddbCompleti);
        EXPECT_TRUE(script->shown.empty());
    }
}

TEST_F(DialogoCddb, FailuresReturnNothingAndSayWhereTheyStopped) {
    // Listening and closing again yields a port number that was free a moment ago, so a connection
    // to it is refused.
    QTcpServer chiuso;
    chiuso.listen(QHostAddress::LocalHost);
    const quint16 portaChiusa = chiuso.serverPort();
    chiuso.close();

    struct Caso {
        const char* nome;
        std::function<void(ServerCddb&)> prepara;
        int stati;    // how many of the full run's status lines were written
        QString fine; // the line that says how it ended
        QStringList inviate;
        QStringList messaggi;
    };
    const QString noMatch = "202 No match for disc ID 0b01fc02.\r\n";
    const QString inesatte = "211 Found inexact matches, list follows (until terminating `.')\r\n"
                             "rock 0b01fc03 Altro / Disco\r\n.\r\n";
    const QString nonTrovata = "401 rock 0b01fc02, No such CD entry in database.\r\n";
    // The count of status lines tells how far a lookup got: 2 while waiting for the greeting, 4
    // for the reply to hello, 7 for the reply to the query and 10 for the entry. A query reply
    // with the right code but unusable contents gets one line further, to 8. Time-outs and wrong
    // codes also show a message box; closed connections, unreadable replies and overlong ones do
    // not.
    const Caso casi[] = {
        {"silent server sends no greeting",
         [](ServerCddb& s) { s.saluto.reset(); },
         2,
         FineScaduta,
         {},
         {Scaduto}},
        {"server turns the connection away",
         [](ServerCddb& s) {
             s.saluto = Cddb("432 No connections allowed: permission denied\r\n").poiChiude();
         },
         2,
         FineChiusa,
         {},
         {}},
        {"no reply to hello",
         [](ServerCddb& s) { s.risposte["hello"].clear(); },
         4,
         FineScaduta,
         {Hello},
         {Scaduto}},
        {"no match",
         [&](ServerCddb& s) { s.risposte["query"] = {Cddb(noMatch.toLatin1())}; },
         7,
         FineCodice,
         {Hello, Query},
         {Improprio + "200 Codice Ricevuto: " + noMatch}},
        {"inexact matches",
         [&](ServerCddb& s) { s.risposte["query"] = {Cddb(inesatte.toLatin1())}; },
         7,
         FineCodice,
         {Hello, Query},
         {Improprio + "200 Codice Ricevuto: " + inesatte}},
        {"category that is not one word",
         [](ServerCddb& s) { s.risposte["query"] = {Cddb("200 ro;ck 0b01fc02 A / B\r\n")}; },
         8,
         FineIllegibile,
         {Hello, Query},
         {}},
        {"query reply for another disc",
         [](ServerCddb& s) { s.risposte["query"] = {Cddb("200 rock 12345678 A / B\r\n")}; },
         8,
         FineIllegibile,
         {Hello, Query},
         {}},
        {"entry not found",
         [&](ServerCddb& s) { s.risposte["read"] = {Cddb(nonTrovata.toLatin1())}; },
         10,
         FineCodice,
         {Hello, Query, Read},
         {Improprio + "210 Codice Ricevuto: " + nonTrovata}},
        {"entry cut before its final line",
         [](ServerCddb& s) {
             // The three bytes cut off are the final dot and its line end, without which the entry
             // is not complete.
             s.risposte["read"] = {Cddb(VoceCddb.left(VoceCddb.size() - 3)).poiChiude()};
         },
         10,
         FineChiusa,
         {Hello, Query, Read},
         {}},
        {"line longer than any server sends",
         [](ServerCddb& s) {
             s.risposte["read"] = {Cddb("210 rock 0b01fc02 entry\r\nDTITLE=" +
                                        QByteArray(ClientCDDB::RigaMassima, 'x'))};
         },
         10,
         FineTroppoLunga,
         {Hello, Query, Read},
         {}},
        {"entry larger than any disc's",
         [](ServerCddb& s) {
             QByteArray lunga = "210 rock 0b01fc02 entry\r\n";
             // Lines of 12 bytes keep clear of the limit on a single line, so it is the total size
             // that ends the reading.
             while (lunga.size() <= ClientCDDB::RispostaMassima)
                 lunga += "# commento\r\n";
             s.risposte["read"] = {Cddb(lunga)};
         },
         10,
         FineTroppoLunga,
         {Hello, Query, Read},
         {}},
        {"read reply later than the time-out plus ten",
         [](ServerCddb& s) { s.risposte["read"] = {Cddb(VoceCddb).dopo(ms(25))}; },
         10,
         FineScaduta,
         {Hello, Query, Read},
         {Scaduto}},
        {"NULs in the query reply",
         [](ServerCddb& s) {
             // The length is given because QByteArray would otherwise stop at the first NUL: 27
             // counts both NULs and the line end.
             s.risposte["query"] = {Cddb(QByteArray("200 rock\0 0b01fc02 A\0 / B\r\n", 27))};
         },
         8,
         FineIllegibile,
         {Hello, Query},
         {}},
        {"server closes instead of answering hello",
         [](ServerCddb& s) { s.risposte["hello"] = {Cddb("").poiChiude()}; },
         4,
         FineChiusa,
         {Hello},
         {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        server.ricevute.clear();
        stati.clear();
        script->shown.clear();
        PreparaServerCddb(server);
        c.prepara(server);
        EXPECT_EQ(interroga(), "");
        // The status lines must match the start of a full run, followed by the one line that names
        // the ending.
        EXPECT_EQ(stati, StatiCddbCompleti.mid(0, c.stati) + QStringList{c.fine});
        // The connection is down: what the client sent is on its way or already read.
        static_cast<void>(QTest::qWaitFor(
            [&] { return server.ricevute.size() >= c.inviate.size(); }, testenv::kAttesa));
        // None of these lists holds quit: a lookup that fails sends nothing after the command it
        // stopped at.
        EXPECT_EQ(server.ricevute, c.inviate);
        EXPECT_EQ(messaggi(), c.messaggi);
    }

    stati.clear();
    script->shown.clear();
    // A refused connection has a status line of its own in place of the usual endings, but shows
    // the same box as a time-out.
    portaUsata = portaChiusa;
    EXPECT_EQ(interroga(), "");
    EXPECT_EQ(stati, (QStringList{"Connessione in corso...",
                                  "Impossibile connettersi. Controllare che il PC sia connesso "
                                  "ad internet"}));
    EXPECT_EQ(messaggi(), QStringList{Scaduto});
}

TEST_F(DialogoCddb, ClosingTheSocketEndsAWaitAtOnce) {
    server.risposte["hello"].clear();
    // Closed while the hello waits for its reply, which never comes.
    server.onRicevuta = [this](const QString& riga) {
        // The zero timer puts the close off until control is back in the event loop, so the socket
        // is not closed from inside the server's callback.
        if (riga.startsWith(QLatin1String("cddb hello")))
            QTimer::singleShot(0, &client, [this] { client.Chiudi(); });
    };
    QElapsedTimer t;
    t.start();
    // A time-out of 240 seconds (a minute here): ending at once is ending long before it.
    EXPECT_EQ(interroga(240), "");
    // The limit is 120 × 250 ms, or 30 real seconds, half of the full wait: wide enough for a slow
    // machine and still proof that the wait was cut short.
    EXPECT_LT(t.elapsed(), ms(120));
    EXPECT_TRUE(script->shown.empty());
    EXPECT_EQ(stati.back(), "Ricerca interrotta: connessione chiusa.");
}

// The framing alone: the same replies whatever pieces the bytes come in, and lines or
// replies longer than a server sends end the reading.
TEST(RisposteCddb, RepliesDoNotDependOnHowTheBytesArrive) {
    const QByteArray tutto = SalutoCddb + HelloCddb + QueryCddb + VoceCddb;
    const QStringList attese = {QString::fromLatin1(SalutoCddb), QString::fromLatin1(HelloCddb),
                                QString::fromLatin1(QueryCddb), QString::fromLatin1(VoceCddb)};
    // Steps of one byte split every CR from its LF, while the last step hands over all four
    // replies at once. Both must give the same four strings in the same order.
    for (qsizetype passo :
         {qsizetype{1}, qsizetype{2}, qsizetype{7}, qsizetype{64}, tutto.size()}) {
        RisposteCDDB r;
        QStringList complete;
        for (qsizetype i = 0; i < tutto.size(); i += passo)
            ASSERT_EQ(r.Aggiungi(tutto.mid(i, passo), complete), RisposteCDDB::Esito::Ok);
        EXPECT_EQ(complete, attese) << passo;
    }
    // A reply whose lines end in a bare LF is accepted too, and comes out with CR and LF restored.
    QByteArray lf = VoceCddb;
    lf.replace("\r\n", "\n");
    RisposteCDDB r;
    QStringList complete;
    ASSERT_EQ(r.Aggiungi(lf, complete), RisposteCDDB::Esito::Ok);
    EXPECT_EQ(complete, QStringList{QString::fromLatin1(VoceCddb)});

    // The first entry has no line end at all, so the limit must apply while a line is still
    // incomplete. The second has short lines, but 70,000 of 8 bytes make 560,000 in all.
    const struct {
        const char* nome;
        QByteArray byte;
        RisposteCDDB::Esito esito;
    } troppo[] = {
        {"riga", "200 " + QByteArray(RisposteCDDB::RigaMassima, 'x'),
         RisposteCDDB::Esito::RigaTroppoLunga},
        {"risposta", "210 voce\r\n" + QByteArray("# riga\r\n").repeated(70000),
         RisposteCDDB::Esito::RispostaTroppoLunga},
    };
    for (const auto& c : troppo) {
        RisposteCDDB t;
        QStringList nessuna;
        EXPECT_EQ(t.Aggiungi(c.byte, nessuna), c.esito) << c.nome;
        // A reply that breaks a limit is not handed over in part.
        EXPECT_TRUE(nessuna.isEmpty()) << c.nome;
    }
}

TEST(MittenteCddb, HelloNamesTheConfiguredAddress) {
    const QString host = ClientCDDB::LocalHostName();
    struct Caso {
        const char* nome;
        QString email;
        QString utente, host;
    };
    // Only an address that can be used whole gives its own user and host; the other cases fall
    // back on the fixed user and this machine's name. A blank would add a word to the hello line,
    // and a line break would make a second command of the rest.
    const Caso casi[] = {
        {"unset", "", "pinvelo7", host},
        {"placeholder of the options window", CddbEmailPredefinita.toString(), "pinvelo7", host},
        {"plain address", "mario.rossi@posta.it", "mario.rossi", "posta.it"},
        {"blank inside", "mario rossi@posta.it", "pinvelo7", host},
        {"line break inside", "m@p.it\r\nquit", "pinvelo7", host},
    };
    for (const Caso& c : casi) {
        const MittenteCDDB m = MittenteDaEmail(c.email);
        EXPECT_EQ(m.Utente, c.utente) << c.nome;
        EXPECT_EQ(m.Host, c.host) << c.nome;
    }
}

TEST(ImpostazioniCddb, ServerAndTimeOut) {
    // An empty setting and one particular stored name both give the default server; other names
    // are used with the blanks around them removed.
    EXPECT_EQ(ServerCDDB(""), CddbServerPredefinito.toString());
    EXPECT_EQ(ServerCDDB("FreeDB.freedb.org"), CddbServerPredefinito.toString());
    EXPECT_EQ(ServerCDDB(" cddb.example.org "), "cddb.example.org");
    struct Caso {
        QString testo;
        qint16 secondi;
    };
    // Values from 5 to 65 are taken as they are, and both ends are tested from either side.
    // Anything else gives 30, including numbers too large for 16 bits and text without a number.
    // Digits at the start count even with words after them, so "12 secondi" gives 12.
    for (const Caso& c :
         {Caso{"4", 30}, Caso{"5", 5}, Caso{"65", 65}, Caso{"66", 30}, Caso{"100000", 30},
          Caso{"-70000", 30}, Caso{"abc", 30}, Caso{"", 30}, Caso{"12 secondi", 12}})
        EXPECT_EQ(TimeOutCDDB(c.testo), c.secondi) << c.testo.toStdString();
}

} // namespace
