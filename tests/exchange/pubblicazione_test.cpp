#include "export_archivio.h"

#include "core/databaseutente.h"
#include "core/impostazioni.h"
#include "core/statologin.h"
#include "exchange/pubblicazione.h"
#include "exchange/sitohtml.h"
#include "exchange/ui/formftp.h"
#include "platform/registry.h"
#include "platform/secrets.h"
#include "support/serviziprova.h"
#include "support/testenv.h"
#include "support/utentecomune.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

namespace {

QByteArray leggi(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

// Every byte the program keeps in its settings files.
QByteArray fileImpostazioni() {
    QByteArray tutto;
    QDirIterator it(testenv::root() + "/config", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        tutto += leggi(it.next());
    return tutto;
}

class Pubblicazione : public testing::Test {
protected:
    void SetUp() override {
        FileUtenteCorrente = QStringLiteral("Mario.dat");
        ASSERT_TRUE(server.avviato());
        // A site as the export leaves it: an index, three pages, two pictures and their
        // list, beside what is no part of it (a hidden file, a subfolder).
        sito = testenv::root() + "/sito";
        QStringList delSito;
        for (const char* nome : {"indice.htm", "1.htm", "2.htm", "3.htm", "foto.jpg", "b.png"}) {
            testenv::writeFile(QStringLiteral("sito/") + nome, QByteArray("dati di ") + nome);
            delSito << QString::fromLatin1(nome);
        }
        ASSERT_TRUE(ScriviElencoSito(sito, delSito));
        testenv::writeFile(QStringLiteral("sito/.nascosto"), "x");
        testenv::writeFile(QStringLiteral("sito/sotto/4.htm"), "x");
        QDir(server.radice()).mkpath(QStringLiteral("www"));
        impostazioni = {server.indirizzo(),
                        QStringLiteral("mario"),
                        QStringLiteral("segreta"),
                        {},
                        QStringLiteral("www")};
    }
    void TearDown() override {
        FormFTP::Scarica();
        FileUtenteCorrente.clear();
    }
    EsitoPubblicazione pubblica() {
        stati.clear();
        return Pubblica(impostazioni, sito, [this](const QString& s) { stati << s; });
    }
    QStringList inviati() const { return server.comandi().filter(QRegularExpression("^STOR ")); }

    testenv::ServerFtp server;
    QString sito;
    ImpostazioniFTP impostazioni;
    QStringList stati;
};

// The site of the films of the set, exported with its index in `cartella` (made if need be).
EsitoEsportazione esportaSitoDiFilm(dao::Recordset& rs, const QString& cartella) {
    QDir().mkpath(cartella);
    SitoHtml sito;
    sito.Indice = colFilm;
    sito.FileIndice = cartella + "/indice.htm";
    return EsportaSitoHtml(sito, rs);
}

// A line of a site's list for a file holding `dati`.
QByteArray rigaElenco(const char* nome, const QByteArray& dati) {
    return QByteArray::number(dati.size()) + '\t' +
           QCryptographicHash::hash(dati, QCryptographicHash::Sha256).toHex() + '\t' + nome + '\n';
}

TEST(FileDaPubblicare, OnlyTheListedPlainFilesInNameOrder) {
    const QString c = testenv::root() + "/c";
    for (const char* nome : {"b.htm", "10.htm", "2.htm", "A.jpg", ".nascosto", "mio.txt"})
        testenv::writeFile(QStringLiteral("c/") + nome, "x");
    QDir(testenv::root()).mkpath(QStringLiteral("c/cartella"));
    EXPECT_FALSE(FileDaPubblicareIn(c)) << "no site was exported here";
    EXPECT_TRUE(FileDaPubblicare(c).isEmpty());

    // A list edited by hand names nothing outside the folder, hidden or twice; a folder it
    // names is no file of the site.
    QByteArray elenco = "Velmora: file del sito esportato (2)\n";
    for (const char* nome :
         {"b.htm", "10.htm", "2.htm", "A.jpg", "b.htm", ".nascosto", "../fuori.htm", "/etc/passwd",
          "sotto/4.htm", "", "cartella", "manca.htm"})
        elenco += rigaElenco(nome, "x");
    elenco += "mio.txt\n\t\tmio.txt\n";
    testenv::writeFile("c/" + NomeElencoSito, elenco);
    EXPECT_EQ(*ElencoSito(c), (QStringList{"10.htm", "2.htm", "A.jpg", "b.htm", "cartella",
                                           "manca.htm", "mio.txt"}));
    const std::optional<FileDelSito> f = FileDaPubblicareIn(c);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->DaInviare, (QStringList{"10.htm", "2.htm", "A.jpg", "b.htm"}));
    EXPECT_EQ(f->Mancanti, QStringList{"manca.htm"});
    EXPECT_EQ(f->Esterni, QStringList{"cartella"});
    EXPECT_EQ(f->Cambiati, QStringList{"mio.txt"}) << "listed without its checksum";
    EXPECT_TRUE(f->Privati.isEmpty());

    // A name with a line break or a tab cannot make the list name another file; a list of
    // another kind lists nothing, nor does one written by an earlier version, which kept no
    // checksums: that site is exported again before it is published.
    ASSERT_TRUE(ScriviElencoSito(c, {"2.htm", "x\nmio.txt", "x\tmio.txt"}));
    EXPECT_EQ(*ElencoSito(c), QStringList{"2.htm"});
    EXPECT_EQ(FileDaPubblicare(c), QStringList{"2.htm"});
    testenv::writeFile("c/" + NomeElencoSito, "mio.txt\n");
    EXPECT_FALSE(ElencoSito(c));
    testenv::writeFile("c/" + NomeElencoSito, "Velmora: file del sito esportato (1)\n2.htm\n");
    EXPECT_FALSE(ElencoSito(c));
    EXPECT_FALSE(FileDaPubblicareIn(c));
    EXPECT_TRUE(FileDaPubblicare(testenv::root() + "/manca").isEmpty());
}

// The user's documents folder: the site is exported among the user's own files (one of
// them sharing a picture's name) and published.
TEST(PubblicazioneTraIDocumenti, TheServerReceivesExactlyTheSitesFiles) {
    FileUtenteCorrente = QStringLiteral("Mario.dat");
    testenv::ServerFtp server;
    ASSERT_TRUE(server.avviato());
    const QString documenti = testenv::root() + "/Documenti";
    testenv::writeFile("Documenti/dichiarazione_redditi_2025.pdf", "%PDF-1.7 redditi");
    testenv::writeFile("Documenti/contratto_affitto.docx", QByteArray("PK\x03\x04"
                                                                      "affitto",
                                                                      11));
    testenv::writeFile("Documenti/password_banca.txt", "banca: 12345");
    testenv::writeFile("Documenti/foto.jpg", "la foto dell'utente");
    // An MP3 without a tag: noise-like bytes in whole kilobytes.
    QByteArray mp3;
    while (mp3.size() < 8192)
        mp3.append(char(QRandomGenerator::global()->bounded(256)));
    testenv::writeFile("Documenti/canzone.mp3", mp3);
    const QStringList dellUtente = QDir(documenti).entryList(QDir::Files);

    esportazioni::Archivio archivio(colFilm);
    {
        auto rs = archivio.tabella();
        const QString locandina = testenv::writeFile("foto/locandina.jpg", "locandina");
        const QString omonima = testenv::writeFile("altrove/foto.jpg", "foto del film");
        for (const QString& immagine : {locandina, omonima}) {
            rs->AddNew();
            rs->Fields(QStringLiteral("titolo")) = QStringLiteral("Film");
            rs->Fields(QStringLiteral("immagine")) = immagine;
            rs->Update();
        }
    }
    auto rs = archivio.tabella();
    SitoHtml sito;
    sito.Indice = colFilm;
    sito.FileIndice = documenti + "/indice.htm";
    QStringList chieste;
    sito.SovrascriviImmagine = [&](const QString& d) {
        chieste << QFileInfo(d).fileName();
        return false; // the user keeps the photo
    };
    QStringList nonDelSito;
    ASSERT_EQ(EsportaSitoHtml(sito, *rs, &nonDelSito), EsitoEsportazione::Ok);
    EXPECT_EQ(chieste, QStringList{"foto.jpg"});
    EXPECT_EQ(nonDelSito, QStringList{"foto.jpg"}) << "the user is told it stays out";
    const QStringList attesi = {"1.htm", "2.htm", "indice.htm", "locandina.jpg"};
    EXPECT_EQ(ElencoSito(documenti), attesi);

    FormFTP& finestra = FormFTP::Carica();
    finestra.MostraCartella(documenti);
    QStringList elencati;
    for (int i = 0; i < finestra.File1->count(); ++i)
        elencati << finestra.File1->item(i)->text();
    EXPECT_EQ(elencati, attesi) << "the window lists the site's files alone";
    FormFTP::Scarica();

    QStringList stati;
    EXPECT_EQ(
        Pubblica({server.indirizzo(), QStringLiteral("mario"), QStringLiteral("segreta"), {}, {}},
                 documenti, [&](const QString& s) { stati << s; }),
        EsitoPubblicazione::Completata);
    QStringList stor;
    for (const QString& n : attesi)
        stor << "STOR " + n;
    EXPECT_EQ(server.comandi().filter(QRegularExpression("^STOR ")), stor);
    for (const QString& n : dellUtente)
        EXPECT_FALSE(QFile::exists(server.radice() + "/" + n)) << n.toStdString();
    EXPECT_EQ(stati.filter(QStringLiteral("Non pubblicato")), QStringList())
        << "nothing of the user's is even named";
    EXPECT_EQ(stati.last(), TestoCompletato);
    FileUtenteCorrente.clear();
}

TEST(PubblicazioneSenzaSito, NothingIsSentFromAFolderWithoutASite) {
    FileUtenteCorrente = QStringLiteral("Mario.dat");
    testenv::ServerFtp server;
    ASSERT_TRUE(server.avviato());
    testenv::writeFile("Documenti/password_banca.txt", "banca: 12345");
    QStringList stati;
    EXPECT_EQ(
        Pubblica({server.indirizzo(), QStringLiteral("mario"), QStringLiteral("segreta"), {}, {}},
                 testenv::root() + "/Documenti", [&](const QString& s) { stati << s; }),
        EsitoPubblicazione::NessunSito);
    EXPECT_EQ(stati, QStringList{TestoNessunSito});
    EXPECT_TRUE(server.comandi().filter(QRegularExpression("^STOR ")).isEmpty());
    FileUtenteCorrente.clear();
}

TEST_F(Pubblicazione, EveryFileGoesUpInNameOrderWithItsBytes) {
    EXPECT_EQ(pubblica(), EsitoPubblicazione::Completata) << stati.join('|').toStdString();
    const QStringList nomi = FileDaPubblicare(sito);
    ASSERT_EQ(nomi.size(), 6);
    QStringList attesi;
    for (const QString& n : nomi) {
        attesi << "Uploadando file: " + n;
        EXPECT_EQ(leggi(server.radice() + "/www/" + n), leggi(sito + "/" + n)) << n.toStdString();
    }
    attesi << QStringLiteral("Upload Sito Web Completato.");
    EXPECT_EQ(stati, attesi);
    QStringList stor;
    for (const QString& n : nomi)
        stor << "STOR " + n;
    EXPECT_EQ(inviati(), stor);
    EXPECT_EQ(server.comandi().filter(QRegularExpression("^CWD ")), QStringList{"CWD www"});
    EXPECT_FALSE(QFile::exists(server.radice() + "/www/.nascosto"));
}

TEST_F(Pubblicazione, NoRemoteFolderNoCwd) {
    impostazioni.cartellaRemota.clear();
    EXPECT_EQ(pubblica(), EsitoPubblicazione::Completata);
    EXPECT_TRUE(server.comandi().filter(QRegularExpression("^CWD")).isEmpty());
    EXPECT_EQ(leggi(server.radice() + "/indice.htm"), "dati di indice.htm");
}

TEST_F(Pubblicazione, EveryFailureStopsWithTheConnectionError) {
    struct Caso {
        const char* nome;
        std::function<void(ImpostazioniFTP&)> cambia;
        int inviatiAttesi;
    } casi[] = {
        {"wrong password", [](ImpostazioniFTP& i) { i.password = "errata"; }, 0},
        {"unknown folder", [](ImpostazioniFTP& i) { i.cartellaRemota = "manca"; }, 0},
        {"empty server", [](ImpostazioniFTP& i) { i.server.clear(); }, 0},
        {"line break in folder", [](ImpostazioniFTP& i) { i.cartellaRemota = "www\r\nDELE x"; }, 0},
    };
    for (const Caso& c : casi) {
        ImpostazioniFTP buone = impostazioni;
        c.cambia(impostazioni);
        EXPECT_EQ(pubblica(), EsitoPubblicazione::Errore) << c.nome;
        EXPECT_EQ(stati.value(stati.size() - 1), TestoErroreFTP) << c.nome;
        EXPECT_EQ(inviati().size(), c.inviatiAttesi) << c.nome;
        impostazioni = buone;
    }
    // The server gone in the middle: the rest is not sent. (Another server of the same log.)
    std::optional<testenv::ServerFtp> altro(std::in_place);
    ASSERT_TRUE(altro->avviato());
    stati.clear();
    EXPECT_EQ(Pubblica({altro->indirizzo(),
                        QStringLiteral("mario"),
                        QStringLiteral("segreta"),
                        {},
                        QStringLiteral("www")},
                       sito,
                       [&](const QString& s) {
                           stati << s;
                           if (s == QLatin1String("Uploadando file: 2.htm"))
                               altro.reset();
                       }),
              EsitoPubblicazione::Errore);
    EXPECT_EQ(stati.last(), TestoErroreFTP);
    EXPECT_EQ(inviati(), (QStringList{"STOR 1.htm"}));

    // Stopped (the program closing) while a file is checked, between two commands: the
    // rest is not sent either.
    stati.clear();
    Pubblica(impostazioni, sito, [&](const QString& s) {
        stati << s;
        if (s.endsWith(QLatin1String("3.htm")))
            AnnullaPubblicazione();
    });
    EXPECT_EQ(stati.last(), TestoErroreFTP);
    EXPECT_EQ(inviati(), (QStringList{"STOR 1.htm", "STOR 1.htm", "STOR 2.htm"}));
}

// A file of the site that the user publishing may not read, and one deleted while the
// publishing runs: each is named among the files not sent and the rest go up; the server,
// which did nothing wrong, is not blamed.
TEST_F(Pubblicazione, AFileUnreadableOrGoneWhenItsTurnComesIsNamedAndTheRestGoUp) {
    // The site's folder open to the ordinary user the publishing runs as; 2.htm to nobody.
    const auto tutti = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                       QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(testenv::root(), tutti));
    ASSERT_TRUE(
        QFile::setPermissions(sito, tutti | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(sito + "/2.htm", QFileDevice::Permissions()));
    FileDelSito esito;
    EsitoPubblicazione e = EsitoPubblicazione::Completata;
    {
        const testenv::ComeUtenteComune utente;
        if (!utente.Riuscito())
            GTEST_SKIP() << "root could not act as an ordinary user";
        e = Pubblica(
            impostazioni, sito,
            [&](const QString& s) {
                stati << s;
                if (s == QLatin1String("Uploadando file: 3.htm"))
                    QFile::remove(sito + "/3.htm");
            },
            &esito);
    }
    EXPECT_EQ(e, EsitoPubblicazione::Incompleta) << stati.join('|').toStdString();
    EXPECT_EQ(inviati(),
              (QStringList{"STOR 1.htm", "STOR b.png", "STOR foto.jpg", "STOR indice.htm"}));
    for (const char* n : {"1.htm", "b.png", "foto.jpg", "indice.htm"})
        EXPECT_EQ(leggi(server.radice() + "/www/" + n), QByteArray("dati di ") + n) << n;
    EXPECT_EQ(stati.filter(QStringLiteral("Non pubblicato")),
              (QStringList{"Non pubblicato (file non leggibile): 2.htm",
                           "Non pubblicato (file non trovato): 3.htm"}));
    EXPECT_EQ(esito.NonLeggibili, QStringList{"2.htm"});
    EXPECT_EQ(esito.Mancanti, QStringList{"3.htm"});
    EXPECT_EQ(esito.DaInviare, (QStringList{"1.htm", "b.png", "foto.jpg", "indice.htm"}));
    EXPECT_FALSE(stati.contains(TestoErroreFTP));
    EXPECT_EQ(stati.last(), "Upload Sito Web non completo: inviati 4 file su 6, 1 file non "
                            "trovato, 1 file non leggibile.");
}

// A site of some thousands of files, as the export wrote it, goes up whole.
TEST(PubblicazioneGrande, ASiteOfThousandsOfFilesGoesUpWhole) {
    FileUtenteCorrente = QStringLiteral("Mario.dat");
    testenv::ServerFtp server;
    ASSERT_TRUE(server.avviato());
    constexpr int kRecord = 1500;
    esportazioni::Archivio archivio(colFilm);
    {
        auto rs = archivio.tabella();
        for (int r = 1; r <= kRecord; ++r) {
            rs->AddNew();
            rs->Fields(QStringLiteral("titolo")) = QStringLiteral("Film %1").arg(r);
            rs->Fields(QStringLiteral("immagine")) =
                testenv::writeFile(QStringLiteral("copertine/%1.jpg").arg(r, 4, 10, QChar('0')),
                                   QByteArray::number(r));
            rs->Update();
        }
    }
    auto rs = archivio.tabella();
    const QString cartella = testenv::root() + "/sito";
    ASSERT_EQ(esportaSitoDiFilm(*rs, cartella), EsitoEsportazione::Ok);
    const std::optional<QStringList> elencati = ElencoSito(cartella);
    ASSERT_TRUE(elencati);
    ASSERT_EQ(elencati->size(), 2 * kRecord + 1);

    QStringList stati;
    EXPECT_EQ(
        Pubblica({server.indirizzo(), QStringLiteral("mario"), QStringLiteral("segreta"), {}, {}},
                 cartella, [&](const QString& s) { stati << s; }),
        EsitoPubblicazione::Completata);
    EXPECT_EQ(stati.last(), TestoCompletato);
    QStringList stor;
    for (const QString& n : *elencati)
        stor << "STOR " + n;
    EXPECT_EQ(server.comandi().filter(QRegularExpression("^STOR ")), stor);
    QStringList arrivati = QDir(server.radice()).entryList(QDir::Files);
    std::sort(arrivati.begin(), arrivati.end());
    EXPECT_EQ(arrivati, *elencati);
    EXPECT_EQ(leggi(server.radice() + "/0777.jpg"), "777");
    EXPECT_EQ(leggi(server.radice() + "/" + QString::number(kRecord) + ".htm"),
              leggi(cartella + "/" + QString::number(kRecord) + ".htm"));
    FileUtenteCorrente.clear();
}

TEST_F(Pubblicazione, NoSecondPublishingWhileOneRuns) {
    EsitoPubblicazione seconda = EsitoPubblicazione::Completata;
    bool chiesto = false;
    const EsitoPubblicazione prima = Pubblica(impostazioni, sito, [&](const QString& s) {
        if (!chiesto && s.startsWith(QLatin1String("Uploadando"))) {
            chiesto = true;
            EXPECT_TRUE(PubblicazioneInCorso());
            seconda = Pubblica(impostazioni, sito, {});
        }
    });
    EXPECT_EQ(prima, EsitoPubblicazione::Completata);
    EXPECT_EQ(seconda, EsitoPubblicazione::GiaInCorso);
    EXPECT_EQ(inviati().size(), 6);
    EXPECT_FALSE(PubblicazioneInCorso());
}

TEST_F(Pubblicazione, PrivateFilesOfTheSiteNeverLeaveAndMissingOnesAreNamed) {
    // A site whose list names what the program keeps private (pictures that were profiles,
    // backups, settings), a picture deleted since, and files beside it that are no part of
    // it at all.
    const QStringList sitoSolo = FileDaPubblicare(sito);
    ASSERT_TRUE(CreaDatabaseUtente(sito + "/Mario.dat", QString()));
    ASSERT_TRUE(CreaDatabaseUtente(sito + "/Anna.dat", QStringLiteral("segreta")));
    ASSERT_TRUE(CreaDatabaseUtente(sito + "/Anna.dat.bak", QStringLiteral("segreta")));
    ASSERT_TRUE(CreaDatabaseUtente(sito + "/personalizza.pls", QStringLiteral("KwNoTe53")));
    ASSERT_TRUE(CreaDatabaseUtente(sito + "/copia.dat", QStringLiteral("KwNoTe53")));
    // A protected profile under a name that says nothing, and a plain one too.
    ASSERT_TRUE(CreaDatabaseUtente(sito + "/vecchio.txt", QStringLiteral("segreta")));
    ASSERT_TRUE(CreaDatabaseUtente(sito + "/archivio", QString()));
    for (const char* nome : {"Anna.dat.reg", "HKEY_CURRENT_USER.reg", "cdplayer.ini",
                             "Mario.dat-journal", "Mario.dat.bak.new-Ab12Cd"})
        testenv::writeFile(QStringLiteral("sito/") + nome, "privato");
    // A picture of noise-like bytes in whole kilobytes still goes up.
    QByteArray foto = QByteArray("\xFF\xD8\xFF\xE0", 4);
    while (foto.size() < 8192)
        foto.append(char(QRandomGenerator::global()->bounded(256)));
    testenv::writeFile("sito/grande.jpg", foto);
    testenv::writeFile("sito/mio.txt", "dell'utente");
    testenv::writeFile("sito/altro.dat", "dell'utente");

    const QStringList privati = {"Anna.dat",
                                 "Anna.dat.bak",
                                 "Anna.dat.reg",
                                 "HKEY_CURRENT_USER.reg",
                                 "Mario.dat",
                                 "Mario.dat-journal",
                                 "Mario.dat.bak.new-Ab12Cd",
                                 "archivio",
                                 "cdplayer.ini",
                                 "copia.dat",
                                 "personalizza.pls",
                                 "vecchio.txt"};
    ASSERT_TRUE(ScriviElencoSito(sito, QStringList(sitoSolo) << privati << "grande.jpg"
                                                             << "manca.jpg"));
    const std::optional<FileDelSito> f = FileDaPubblicareIn(sito);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Privati, privati);
    EXPECT_EQ(f->Mancanti, QStringList{"manca.jpg"});
    QStringList pubblici = QStringList(sitoSolo) << "grande.jpg";
    std::sort(pubblici.begin(), pubblici.end());
    EXPECT_EQ(FileDaPubblicare(sito), pubblici);

    EXPECT_EQ(pubblica(), EsitoPubblicazione::Incompleta) << stati.join('|').toStdString();
    QStringList stor;
    for (const QString& n : FileDaPubblicare(sito))
        stor << "STOR " + n;
    EXPECT_EQ(inviati(), stor) << "the server receives exactly the site's files";
    for (const QString& n : privati) {
        EXPECT_TRUE(stati.contains("Non pubblicato (file privato): " + n)) << n.toStdString();
        EXPECT_FALSE(QFile::exists(server.radice() + "/www/" + n)) << n.toStdString();
    }
    EXPECT_TRUE(stati.contains("Non pubblicato (file non trovato): manca.jpg"));
    EXPECT_EQ(stati.filter(QStringLiteral("Non pubblicato")).size(), 13) << "mio.txt, altro.dat";
    EXPECT_EQ(stati.last(), "Upload Sito Web non completo: inviati 7 file su 20, 12 file privati "
                            "non pubblicati, 1 file non trovato.");
}

TEST(PubblicazioneLenta, ClosingDuringAHeldReplyEndsThePublishingAtOnce) {
    FileUtenteCorrente = QStringLiteral("Mario.dat");
    testenv::ServerFtp server(QStringLiteral("mario"), QStringLiteral("segreta"),
                              {QStringLiteral("--fine"), QStringLiteral("trattieni")});
    ASSERT_TRUE(server.avviato());
    const QString sito = testenv::root() + "/sito";
    testenv::writeFile("sito/1.htm", "pagina");
    testenv::writeFile("sito/2.htm", "pagina");
    ASSERT_TRUE(ScriviElencoSito(sito, {"1.htm", "2.htm"}));
    // While the server holds the reply to the first upload, the program's events still run:
    // the window's closing stops the publishing.
    int durante = 0;
    QTimer finestra;
    QObject::connect(&finestra, &QTimer::timeout, [&] {
        if (PubblicazioneInCorso() &&
            server.comandi().contains(QStringLiteral("RISPOSTA FINALE TRATTENUTA"))) {
            ++durante;
            AnnullaPubblicazione();
        }
    });
    finestra.start(50);
    QStringList stati;
    const EsitoPubblicazione esito =
        Pubblica({server.indirizzo(), QStringLiteral("mario"), QStringLiteral("segreta"), {}, {}},
                 sito, [&](const QString& s) { stati << s; });
    EXPECT_EQ(esito, EsitoPubblicazione::Errore);
    EXPECT_GT(durante, 0) << "no event ran while the reply was held";
    EXPECT_EQ(stati.last(), TestoErroreFTP);
    EXPECT_EQ(server.comandi().filter(QRegularExpression("^STOR ")), QStringList{"STOR 1.htm"});
    FileUtenteCorrente.clear();
}

// What the window lists for the folder.
QStringList elencatiDallaFinestra(const QString& cartella) {
    FormFTP& finestra = FormFTP::Carica();
    finestra.MostraCartella(cartella);
    QStringList elencati;
    for (int i = 0; i < finestra.File1->count(); ++i)
        elencati << finestra.File1->item(i)->text();
    FormFTP::Scarica();
    return elencati;
}

// A list that is no regular file of ours, or too large to be one, is no site: nothing is
// read from a device or waited for on a FIFO, and the user is told as for a folder without
// a list.
TEST_F(Pubblicazione, AListThatIsNoRegularFileMeansNoSite) {
    const QString elenco = sito + "/" + NomeElencoSito;
    const QString fifoFuori = testenv::root() + "/tubo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoFuori).constData(), 0600), 0);
    const struct {
        const char* nome;
        std::function<void()> prepara;
    } casi[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(elenco).constData(), 0600), 0); }},
        {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", elenco)); }},
        {"a link to a FIFO elsewhere", [&] { ASSERT_TRUE(QFile::link(fifoFuori, elenco)); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(elenco)); }},
        {"larger than a list can be",
         [&] {
             testenv::writeFile("sito/" + NomeElencoSito, "Velmora: file del sito esportato (2)\n" +
                                                              rigaElenco("1.htm", "dati di 1.htm"));
             ASSERT_TRUE(QFile::resize(elenco, MassimoElencoSito + 1));
         }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QFile::remove(elenco);
        QDir(elenco).removeRecursively();
        c.prepara();
        EXPECT_FALSE(ElencoSito(sito));
        EXPECT_FALSE(FileDaPubblicareIn(sito));
        EXPECT_TRUE(elencatiDallaFinestra(sito).isEmpty());
        EXPECT_EQ(pubblica(), EsitoPubblicazione::NessunSito);
        EXPECT_EQ(stati, QStringList{TestoNessunSito});
    }
    EXPECT_TRUE(server.comandi().isEmpty()) << "not even a login";
}

// Links in the site's folder, listed as the site's files: one to a secret elsewhere, one to
// a key, a FIFO, a device, a folder. None is sent, each is named; a link to a file of the
// folder itself is still the site's, and so is the whole site reached through a link to its
// folder.
TEST_F(Pubblicazione, NothingButARegularFileInsideTheFolderLeaves) {
    const QByteArray segreto = "il segreto dell'utente";
    const QString fuori = testenv::writeFile(QStringLiteral("segreto.txt"), segreto);
    const QString chiave =
        testenv::writeFile(QStringLiteral("casa/.ssh/id_rsa"), "-----BEGIN PRIVATE KEY-----");
    ASSERT_TRUE(QFile::link(QStringLiteral("../segreto.txt"), sito + "/foto-link.jpg"));
    ASSERT_TRUE(QFile::link(chiave, sito + "/chiave.jpg"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), sito + "/zero.jpg"));
    ASSERT_TRUE(QFile::link(testenv::root() + "/sito/sotto", sito + "/cartella.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(sito + "/tubo.jpg").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("b.png"), sito + "/copia.png"));
    const QStringList esterni = {"cartella.jpg", "chiave.jpg", "foto-link.jpg", "tubo.jpg",
                                 "zero.jpg"};
    // The checksums are taken through the links: only where the files lie keeps them in.
    QStringList elencati = FileDaPubblicare(sito);
    ASSERT_TRUE(ScriviElencoSito(sito, QStringList(elencati) << esterni << "copia.png"));
    elencati << "copia.png";
    std::sort(elencati.begin(), elencati.end());

    const std::optional<FileDelSito> f = FileDaPubblicareIn(sito);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Esterni, esterni);
    EXPECT_EQ(f->DaInviare, elencati);
    EXPECT_EQ(elencatiDallaFinestra(sito), elencati);

    FileDelSito esito;
    EXPECT_EQ(Pubblica(
                  impostazioni, sito, [this](const QString& s) { stati << s; }, &esito),
              EsitoPubblicazione::Incompleta);
    EXPECT_EQ(esito.Esterni, esterni);
    EXPECT_EQ(esito.DaInviare, elencati);
    QStringList stor;
    for (const QString& n : elencati)
        stor << "STOR " + n;
    EXPECT_EQ(inviati(), stor);
    for (const QString& n : esterni) {
        EXPECT_TRUE(stati.contains("Non pubblicato (non è un file regolare della cartella del "
                                   "sito): " +
                                   n))
            << n.toStdString();
        EXPECT_FALSE(QFileInfo::exists(server.radice() + "/www/" + n)) << n.toStdString();
    }
    QDirIterator arrivati(server.radice(), QDir::Files, QDirIterator::Subdirectories);
    while (arrivati.hasNext())
        EXPECT_FALSE(leggi(arrivati.next()).contains("segreto"))
            << arrivati.filePath().toStdString();
    EXPECT_EQ(leggi(server.radice() + "/www/copia.png"), "dati di b.png");
    EXPECT_EQ(stati.last(), "Upload Sito Web non completo: inviati 7 file su 12, 5 file non "
                            "regolari o esterni alla cartella.");
    EXPECT_EQ(leggi(fuori), segreto);

    // The site's folder itself reached through a link: its files are in it all the same.
    ASSERT_TRUE(QFile::link(sito, testenv::root() + "/collegamento"));
    EXPECT_EQ(FileDaPubblicare(testenv::root() + "/collegamento"), elencati);
}

// A listed file that is no longer what the export wrote, whether another size (seen from the
// list) or the same size with other bytes (seen from its checksum as it is sent), and one
// replaced while the publishing runs: none goes up, each is named, and the status counts
// them.
TEST_F(Pubblicazione, AFileChangedSinceTheExportIsWithheldAndNamed) {
    testenv::writeFile(QStringLiteral("sito/foto.jpg"), "un'altra foto, più grande");
    testenv::writeFile(QStringLiteral("sito/1.htm"), "DATI DI 1.htm");
    EXPECT_EQ(elencatiDallaFinestra(sito),
              (QStringList{"1.htm", "2.htm", "3.htm", "b.png", "indice.htm"}))
        << "the size tells at once; the bytes only when read";
    FileDelSito esito;
    const EsitoPubblicazione e = Pubblica(
        impostazioni, sito,
        [&](const QString& s) {
            stati << s;
            if (s == QLatin1String("Uploadando file: 2.htm"))
                testenv::writeFile(QStringLiteral("sito/3.htm"), "DATI DI 3.htm");
        },
        &esito);
    EXPECT_EQ(e, EsitoPubblicazione::Incompleta);
    EXPECT_EQ(inviati(), (QStringList{"STOR 2.htm", "STOR b.png", "STOR indice.htm"}));
    const QString cambiato = QStringLiteral("Non pubblicato (modificato dopo l'esportazione del "
                                            "sito): ");
    EXPECT_EQ(stati.filter(QStringLiteral("Non pubblicato")),
              (QStringList{cambiato + "foto.jpg", cambiato + "1.htm", cambiato + "3.htm"}));
    EXPECT_EQ(esito.Cambiati, (QStringList{"foto.jpg", "1.htm", "3.htm"}));
    for (const char* n : {"foto.jpg", "1.htm", "3.htm"})
        EXPECT_FALSE(QFileInfo::exists(server.radice() + "/www/" + n)) << n;
    EXPECT_EQ(stati.last(), "Upload Sito Web non completo: inviati 3 file su 6, 3 file "
                            "modificati dopo l'esportazione.");
}

// The whole way a user goes: a site exported with a photo, another photo later saved under
// its name, then published: the new photo stays home.
TEST(PubblicazioneDopoLEsportazione, APhotoSavedLaterUnderTheSameNameStaysHome) {
    FileUtenteCorrente = QStringLiteral("Mario.dat");
    testenv::ServerFtp server;
    ASSERT_TRUE(server.avviato());
    esportazioni::Archivio archivio(colFilm);
    {
        auto rs = archivio.tabella();
        rs->AddNew();
        rs->Fields(QStringLiteral("titolo")) = QStringLiteral("Film");
        rs->Fields(QStringLiteral("immagine")) =
            testenv::writeFile(QStringLiteral("foto/IMG_0001.jpg"), "la locandina");
        rs->Update();
    }
    auto rs = archivio.tabella();
    const QString cartella = testenv::root() + "/sito";
    ASSERT_EQ(esportaSitoDiFilm(*rs, cartella), EsitoEsportazione::Ok);
    testenv::writeFile(QStringLiteral("sito/IMG_0001.jpg"), "la foto privata");
    QStringList stati;
    EXPECT_EQ(
        Pubblica({server.indirizzo(), QStringLiteral("mario"), QStringLiteral("segreta"), {}, {}},
                 cartella, [&](const QString& s) { stati << s; }),
        EsitoPubblicazione::Incompleta);
    EXPECT_FALSE(QFileInfo::exists(server.radice() + "/IMG_0001.jpg"));
    EXPECT_EQ(server.comandi().filter(QRegularExpression("^STOR ")),
              (QStringList{"STOR 1.htm", "STOR indice.htm"}));
    EXPECT_TRUE(stati.contains(
        QStringLiteral("Non pubblicato (modificato dopo l'esportazione del sito): IMG_0001.jpg")));
    EXPECT_NE(stati.last(), TestoCompletato);
    FileUtenteCorrente.clear();
}

class ImpostazioniFtp : public testing::Test {
protected:
    void SetUp() override { FileUtenteCorrente = QStringLiteral("Mario.dat"); }
    void TearDown() override {
        FormFTP::Scarica();
        secrets::Remove(Impostazioni, SezioneUtente() + QStringLiteral("\\ftppass"));
        FileUtenteCorrente.clear();
    }
};

TEST_F(ImpostazioniFtp, PasswordOnlyInTheSecretStore) {
    ASSERT_TRUE(testenv::SessioneSegreti());
    // A plain value left by an older version is used, and gone after the next save.
    registry::SaveSetting(Impostazioni, SezioneUtente(), QStringLiteral("ftppass"),
                          QStringLiteral("vecchiaChiara"));
    EXPECT_EQ(LeggiImpostazioniFTP().password, QStringLiteral("vecchiaChiara"));
    ImpostazioniFTP i{"ftp.esempio.it", "mario", "vecchiaChiara", "/home/sito", "www"};
    EXPECT_TRUE(SalvaImpostazioniFTP(i));
    EXPECT_FALSE(fileImpostazioni().contains("vecchiaChiara"));
    EXPECT_EQ(LeggiImpostazioniFTP().password, QStringLiteral("vecchiaChiara"));

    i.password = QStringLiteral("Nuova123");
    EXPECT_TRUE(SalvaImpostazioniFTP(i));
    const ImpostazioniFTP letta = LeggiImpostazioniFTP();
    EXPECT_EQ(letta.password, QStringLiteral("Nuova123"));
    EXPECT_EQ(letta.server, QStringLiteral("ftp.esempio.it"));
    EXPECT_EQ(letta.cartellaRemota, QStringLiteral("www"));
    EXPECT_FALSE(fileImpostazioni().contains("Nuova123"));
}

TEST_F(ImpostazioniFtp, WithoutASecretStoreThePasswordIsKeptNowhere) {
    if (!testenv::SenzaSegreti())
        GTEST_SKIP() << "this process already talks to a secret store";
    registry::SaveSetting(Impostazioni, SezioneUtente(), QStringLiteral("ftppass"),
                          QStringLiteral("vecchiaChiara"));
    EXPECT_FALSE(SalvaImpostazioniFTP({"ftp.esempio.it", "mario", "vecchiaChiara", {}, {}}));
    EXPECT_FALSE(fileImpostazioni().contains("vecchiaChiara"));
    EXPECT_EQ(LeggiImpostazioniFTP().password, QString()); // the user types it again
}

TEST_F(ImpostazioniFtp, WindowStoresOnPublishAndNothingOnExit) {
    ASSERT_TRUE(testenv::SessioneSegreti());
    SalvaImpostazioniFTP({"ftp.esempio.it", "mario", "segreta", {}, "www"});
    testenv::writeFile(QStringLiteral("sito/1.htm"), "x");
    testenv::writeFile(QStringLiteral("sito/0.htm"), "x");
    testenv::writeFile(QStringLiteral("sito/mio.txt"), "x");
    ASSERT_TRUE(ScriviElencoSito(testenv::root() + "/sito", {"0.htm", "1.htm"}));

    FormFTP& f = FormFTP::Carica();
    EXPECT_EQ(f.txtServer->text(), QStringLiteral("ftp.esempio.it"));
    EXPECT_EQ(f.txtPass->text(), QStringLiteral("segreta"));
    EXPECT_EQ(f.txtPass->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(f.txtDirLocal->isReadOnly());
    f.txtDirLocal->setText(testenv::root() + "/sito");
    ASSERT_EQ(f.File1->count(), 2);
    EXPECT_EQ(f.File1->item(0)->text(), QStringLiteral("0.htm"));

    f.txtServer->setText(QStringLiteral("ftp.altro.it"));
    f.cmdEsci_Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(FormFTP::Caricato(), nullptr);
    EXPECT_EQ(LeggiImpostazione(ChiaveFtpServer), QStringLiteral("ftp.esempio.it"));

    FormFTP& g = FormFTP::Carica();
    g.txtServer->setText(QStringLiteral("ftp.altro.it"));
    g.txtPass->setText(QStringLiteral("nuova"));
    g.cmdOK_Click();
    EXPECT_EQ(FormFTP::Caricato(), &g) << "hidden, still loaded with its fields";
    EXPECT_EQ(LeggiImpostazione(ChiaveFtpServer), QStringLiteral("ftp.altro.it"));
    EXPECT_EQ(LeggiImpostazioniFTP().password, QStringLiteral("nuova"));
    EXPECT_FALSE(fileImpostazioni().contains("nuova"));
}

TEST_F(ImpostazioniFtp, WindowAtItsOwnSize) {
    FormFTP& f = FormFTP::Carica();
    f.MostraCartella(testenv::root());
    f.show();
    f.adjustSize();
    QCoreApplication::processEvents();
    for (QWidget* w : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible()) {
            EXPECT_TRUE(f.rect().contains(w->geometry())) << w->metaObject()->className();
        }
    }
    EXPECT_GE(f.cmdOK->width(), f.cmdOK->sizeHint().width());
}

} // namespace
