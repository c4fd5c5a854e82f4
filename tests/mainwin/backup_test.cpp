#include "entry/profilo.h"

#include "core/impostazioni.h"
#include "mainwin/backup.h"
#include "mainwin/ui/frm1.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "search/risultatiricerca.h"
#include "search/ui/frmfind.h"
#include "support/profiloantico.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes with no structure at all, as cipher text looks.
QByteArray casuali(int quanti) {
    QByteArray dati(quanti, Qt::Uninitialized);
    for (char& c : dati)
        c = char(QRandomGenerator::global()->bounded(256));
    return dati;
}

// A logged-in user whose profile is protected by a password.
class Backup : public Profilo {
protected:
    virtual QString password() const { return QStringLiteral("segreta"); }
    void SetUp() override {
        Profilo::SetUp();
        DatabaseCorrente.Close();
        QFile::remove(PercorsoProgramma + FileUtenteCorrente);
        PasswordUtenteCorrente = password();
        ASSERT_TRUE(CreaDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, password()));
        DatabaseCorrente = ApriDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, password());
        crea(colCanzoni);
        aggiungi(colCanzoni, {{"titolo", "Prima"}});
        ScriviImpostazione(ChiaveStampaRecord, "1");
        cartella = testenv::root() + "/chiavetta";
        QDir().mkpath(cartella);
        w = std::make_unique<frm1>();
        w->MDIForm_Load();
    }
    void TearDown() override {
        w.reset();
        PasswordUtenteCorrente.clear();
        Profilo::TearDown();
    }

    void backup() {
        script->folderAnswers.push_back(cartella);
        w->mnuBackup_Click();
    }
    void ripristina(const QString& file) {
        script->fileAnswers.push_back(file);
        w->mnuRestore_Click();
    }
    static int canzoni() {
        return static_cast<int>(DatabaseCorrente.CountRows(NomeCollezione(colCanzoni)));
    }
    QStringList cartellaProgramma() const {
        return QDir(PercorsoProgramma).entryList(QDir::Files | QDir::Hidden);
    }

    dialogs::ScriptGuard script;
    std::unique_ptr<frm1> w;
    QString cartella;
};

// The same user without a password: a profile any database without a key opens as.
class BackupSenzaPassword : public Backup {
protected:
    QString password() const override { return {}; }
};

// A profile without a key under the test's folder, with the collection's table when one is
// given, then changed by the statements.
QString databaseDi(const QString& relativo, const QStringList& istruzioni, int collezione = 0) {
    const QString percorso = testenv::root() + "/" + relativo;
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    if (!CreaDatabaseUtente(percorso, QString()))
        return {};
    dao::Database db = ApriDatabaseUtente(percorso, QString());
    if (collezione > 0)
        CreaTabellaCollezione(db, collezione, NomeCollezione(collezione));
    for (const QString& istruzione : istruzioni)
        db.Execute(istruzione);
    db.Close();
    return percorso;
}

// Adds a constraint to a table of the profile, as a crafted file would hold it: the table is
// made again with its own text and the constraint, its column kinds left in place.
void aggiungiVincolo(const QString& percorso, const QString& tabella, const QString& vincolo) {
    dao::Database db = ApriDatabaseUtente(percorso, QString());
    QString sql;
    {
        const auto rs = db.OpenRecordset("SELECT sql FROM sqlite_master WHERE name = ?", {tabella});
        ASSERT_FALSE(rs->EOF());
        sql = rs->Fields(0).Value().toString();
    }
    db.Execute("DROP TABLE " + dao::QuoteName(tabella));
    db.Execute(sql.chopped(1) + ", " + vincolo + ")");
    db.Close();
}

// What the settings file of another backup sets for the user.
QByteArray impostazioniDiUnAltroBackup(const char* utente) {
    return QByteArray("Windows Registry Editor Version 5.00\r\n\r\n"
                      "[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\") +
           utente + "]\r\n\"StampaRecord\"=\"7\"\r\n\"ftpserver\"=\"ftp.altro.example\"\r\n";
}

TEST_F(Backup, WritesBothFilesOfTheOpenProfile) {
    ASSERT_TRUE(w->PulsantiToolbar["backup"]->isEnabled());
    backup();
    aggiungi(colCanzoni, {{"titolo", "Seconda"}});
    backup(); // a second backup replaces the first
    EXPECT_EQ(script->count("msgbox"), 0);
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden),
              QStringList({"mario.dat.bak", "mario.dat.reg"}));
    auto copia = dao::DBEngine::OpenDatabase(cartella + "/mario.dat.bak", false, true,
                                             StringaConnessione("segreta"));
    EXPECT_EQ(copia.CountRows("Canzoni"), 2);
    copia.Close();
    EXPECT_THROW(dao::DBEngine::OpenDatabase(cartella + "/mario.dat.bak", false, true,
                                             StringaConnessione("altra")),
                 dao::DaoError);
    QFile reg(cartella + "/mario.dat.reg");
    ASSERT_TRUE(reg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(reg.readAll().contains("StampaRecord"));
}

TEST_F(Backup, FailureIsReported) {
    cartella = testenv::root() + "/manca";
    backup();
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Backup non riuscito."));
}

TEST_F(Backup, RestoreOfTheLoggedInUser) {
    backup();
    aggiungi(colCanzoni, {{"titolo", "Dopo"}});
    ScriviImpostazione(ChiaveStampaRecord, "0");
    frmFind::Mostra(w->Mdi());
    w->SBAR(1, QStringLiteral("Esportazione Collezione Terminata"));
    ripristina(cartella + "/mario.dat.bak");
    EXPECT_EQ(script->count("msgbox"), 0);
    EXPECT_NE(w->TestoPannello(1), "Esportazione Collezione Terminata")
        << "the status bar tells of the restore, not of the last export";
    ASSERT_TRUE(DatabaseCorrente.IsOpen());
    EXPECT_EQ(canzoni(), 1);
    EXPECT_EQ(LeggiImpostazione(ChiaveStampaRecord), "1");
    EXPECT_EQ(frmFind::Caricato(), nullptr);
    EXPECT_NE(frmInserimento::Caricato(), nullptr) << "the entry window is shown again";
    EXPECT_EQ(cartellaProgramma(), QStringList({"mario.dat"})) << "no copy left behind";
}

TEST_F(Backup, RestoreRefusals) {
    backup();
    // The same backup under another password, a damaged one, and a name of another kind.
    const QString altra = testenv::root() + "/altra/mario.dat.bak";
    QDir().mkpath(testenv::root() + "/altra");
    { ASSERT_TRUE(CreaDatabaseUtente(altra, "diversa")); }
    const QString rotto = testenv::writeFile("rotto/mario.dat.bak", QByteArray(4096, 'x'));
    const QString strano = testenv::writeFile("mario.bak", "x");
    struct Caso {
        const char* nome;
        QString file;
        QString messaggio;
    };
    const Caso casi[] = {
        {"other password", altra, "Il backup di mario non si apre con la password"},
        {"damaged", rotto, "Il file di backup è danneggiato"},
        {"not a profile backup", strano, "Il file scelto non è un backup di Velmora"},
    };
    aggiungi(colCanzoni, {{"titolo", "Dopo"}});
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const int prima = script->count("msgbox");
        ripristina(c.file);
        ASSERT_EQ(script->count("msgbox"), prima + 1);
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith(c.messaggio))
            << script->last("msgbox")->Prompt.toStdString();
        ASSERT_TRUE(DatabaseCorrente.IsOpen());
        EXPECT_EQ(canzoni(), 2) << "the current profile is intact";
        EXPECT_NE(frmInserimento::Caricato(), nullptr);
    }
}

TEST_F(Backup, RestoreRefusesWhatWouldWeakenOrDamageTheProfile) {
    backup();
    const QString buono = cartella + "/mario.dat.bak";
    // The same catalogue in a file without a key, a backup with pages turned over, and
    // for a new profile: noise under its name, and a damaged backup.
    const QString semplice = testenv::root() + "/semplice/mario.dat.bak";
    QDir().mkpath(testenv::root() + "/semplice");
    ASSERT_TRUE(CreaDatabaseUtente(semplice, QString()));
    const QString rotto = testenv::copiaDanneggiata(buono, "rotto/mario.dat.bak", 8192);
    const QString rumore = testenv::writeFile("rumore/luigi.dat.bak", casuali(16384));
    const QString luigiRotto = testenv::copiaDanneggiata(buono, "rotto/luigi.dat.bak", 8192);
    // A healthy backup of another user, under that user's own password.
    const QString anna = testenv::root() + "/anna/anna.dat.bak";
    QDir().mkpath(testenv::root() + "/anna");
    ASSERT_TRUE(CreaDatabaseUtente(anna, "di anna"));
    const QString damagedOrOtherKey =
        "Il file di backup è danneggiato, oppure è stato fatto con una password diversa da "
        "quella di accesso: ripristino annullato.\rSe è il backup di %1 protetto dalla sua "
        "password, per ripristinarlo riavvia Velmora, accedi come %1 con quella password (se %1 "
        "non è nell'elenco, aggiungilo con NUOVO) e ripeti il ripristino.";
    struct Caso {
        const char* nome;
        QString file;
        QString messaggio;
    };
    const Caso casi[] = {
        {"plain backup over a protected profile", semplice,
         "Il backup di mario non si apre con la password"},
        {"damaged pages", rotto, "Il file di backup è danneggiato o non è un database"},
        // Cipher text under an unknown key cannot be told from noise: both are said.
        {"another user's backup under its own password", anna, damagedOrOtherKey.arg("anna")},
        {"noise as a new profile", rumore, damagedOrOtherKey.arg("luigi")},
        {"damaged new profile", luigiRotto, "Il file di backup è danneggiato o non è un database"},
    };
    aggiungi(colCanzoni, {{"titolo", "Dopo"}});
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_FALSE(c.file.isEmpty());
        const int prima = script->count("msgbox");
        ripristina(c.file);
        ASSERT_EQ(script->count("msgbox"), prima + 1);
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith(c.messaggio))
            << script->last("msgbox")->Prompt.toStdString();
        ASSERT_TRUE(DatabaseCorrente.IsOpen());
        EXPECT_EQ(canzoni(), 2) << "the current profile is intact";
        EXPECT_TRUE(DatabaseIntegro(DatabaseCorrente));
        EXPECT_FALSE(FileSenzaChiave(PercorsoProgramma + FileUtenteCorrente));
        EXPECT_EQ(cartellaProgramma(), QStringList({"mario.dat"})) << "nothing added or left";
    }
}

// Another program's database opens without a key as any unprotected profile does: only a
// file laid out as a profile may replace one or become one.
TEST_F(BackupSenzaPassword, OnlyAProfilesTablesAreRestored) {
    const QStringList estranea = {"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)",
                                  "DROP TABLE MSysColumns"};
    const QString canzoniAltre = "CREATE TABLE Canzoni (id INTEGER PRIMARY KEY, url TEXT)";
    struct Caso {
        const char* nome;
        QString file;
        bool accettato;
    } casi[] = {
        {"another program's database over the profile",
         databaseDi("estranea/mario.dat.bak", estranea), false},
        {"another program's database as a new profile",
         databaseDi("estranea/luigi.dat.bak", estranea), false},
        {"a collection's name with other columns",
         databaseDi("altre/luigi.dat.bak", {canzoniAltre}), false},
        {"a table no collection has",
         databaseDi("tabella/luigi.dat.bak", {"CREATE TABLE Note (id INTEGER, testo TEXT)"}),
         false},
        {"a trigger that runs on every save",
         databaseDi("trigger/luigi.dat.bak",
                    {"CREATE TRIGGER t AFTER INSERT ON Canzoni BEGIN DELETE FROM Canzoni; END"},
                    colCanzoni),
         false},
        // The profile's own tables and columns, each save then failing on a constraint.
        {"CHECK (0) on Film over the profile", databaseDi("check/mario.dat.bak", {}, colFilm),
         false},
        {"CHECK (0) on Film as a new profile", databaseDi("check/luigi.dat.bak", {}, colFilm),
         false},
        {"a unique index on the titles",
         databaseDi("unico/mario.dat.bak", {"CREATE UNIQUE INDEX u ON Canzoni (titolo)"},
                    colCanzoni),
         false},
        // A profile with no collection yet holds none of their tables, and is one.
        {"a profile without collections", databaseDi("vuoto/carla.dat.bak", {}), true},
        {"a profile with a collection", databaseDi("libri/gino.dat.bak", {}, colLibri), true},
        {"a profile of the first versions",
         testenv::ScriviProfiloPrimeVersioni(testenv::root() + "/antico/anna.dat.bak", {})
             ? testenv::root() + "/antico/anna.dat.bak"
             : QString(),
         true},
    };
    for (const char* f : {"check/mario.dat.bak", "check/luigi.dat.bak"})
        aggiungiVincolo(testenv::root() + "/" + f, "Film", "CHECK (0)");
    aggiungi(colCanzoni, {{"titolo", "Dopo"}});
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_FALSE(c.file.isEmpty());
        const QStringList prima = cartellaProgramma();
        const int messaggi = script->count("msgbox");
        ripristina(c.file);
        if (c.accettato) {
            EXPECT_EQ(script->count("msgbox"), messaggi);
            EXPECT_TRUE(cartellaProgramma().contains(QFileInfo(c.file).fileName().chopped(4)));
        } else {
            ASSERT_EQ(script->count("msgbox"), messaggi + 1);
            EXPECT_EQ(script->last("msgbox")->Prompt,
                      "Il file di backup è danneggiato o non è un database di Velmora: "
                      "ripristino annullato.");
            EXPECT_EQ(cartellaProgramma(), prima) << "nothing added, replaced or left";
        }
        ASSERT_TRUE(DatabaseCorrente.IsOpen());
        EXPECT_EQ(canzoni(), 2) << "the catalogue is intact";
    }
    // Saves go on as before.
    aggiungi(colCanzoni, {{"titolo", "Ancora"}});
    EXPECT_EQ(canzoni(), 3);
    // The profile's own backup is one.
    const int messaggi = script->count("msgbox");
    backup();
    ripristina(cartella + "/mario.dat.bak");
    EXPECT_EQ(script->count("msgbox"), messaggi);
    EXPECT_EQ(canzoni(), 3);
}

TEST_F(Backup, RestoredProfileIsItsOwnersAloneWhateverTheBackupsMode) {
    backup();
    QFile::copy(cartella + "/mario.dat.bak", cartella + "/luigi.dat.bak");
    const auto solaLettura = QFileDevice::ReadOwner | QFileDevice::ReadUser |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther;
    for (const char* f : {"mario.dat.bak", "luigi.dat.bak"})
        ASSERT_TRUE(QFile::setPermissions(cartella + "/" + f, solaLettura));
    aggiungi(colCanzoni, {{"titolo", "Dopo"}});
    ripristina(cartella + "/mario.dat.bak");
    ripristina(cartella + "/luigi.dat.bak");
    EXPECT_EQ(script->count("msgbox"), 0);
    for (const char* f : {"mario.dat", "luigi.dat"}) {
        SCOPED_TRACE(f);
        const QFileDevice::Permissions p = QFile::permissions(PercorsoProgramma + f);
        EXPECT_TRUE(p.testFlag(QFileDevice::WriteOwner));
        EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther));
    }
    // Later saves go through.
    EXPECT_EQ(canzoni(), 1);
    aggiungi(colCanzoni, {{"titolo", "Dopo il ripristino"}});
    EXPECT_EQ(canzoni(), 2);
}

TEST_F(Backup, SettingsFileAlwaysBelongsToItsBackup) {
    backup();
    ASSERT_TRUE(QFileInfo::exists(cartella + "/mario.dat.reg"));
    // A user without settings: the older settings file does not stay beside the new copy.
    registry::DeleteKey(registry::Hive::CurrentUser,
                        registry::SettingsKey(Impostazioni, "Settings\\mario"));
    ASSERT_FALSE(registry::KeyExists(registry::Hive::CurrentUser,
                                     registry::SettingsKey(Impostazioni, "Settings\\mario")));
    backup();
    EXPECT_EQ(script->count("msgbox"), 0);
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden), QStringList({"mario.dat.bak"}));
}

TEST_F(Backup, NextBackupClearsWhatAKilledOneLeft) {
    // What the engine leaves when a backup is killed half-way: its temporary and journal.
    for (const char* f : {"mario.dat.bak.new-Ab12Cd", "mario.dat.bak.new-Ab12Cd-journal",
                          "mario.dat.bak.new-Zz99Yy"})
        testenv::writeFile(QStringLiteral("chiavetta/") + f, casuali(4096));
    testenv::writeFile("chiavetta/altro.dat.bak.new-Ab12Cd", "di un altro");
    backup();
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden),
              QStringList({"altro.dat.bak.new-Ab12Cd", "mario.dat.bak", "mario.dat.reg"}));
}

TEST_F(Backup, NextStartPutsRightWhatAnInterruptedRestoreLeft) {
    backup();
    const QString profilo = PercorsoProgramma + FileUtenteCorrente;
    DatabaseCorrente.Close();
    struct Caso {
        const char* nome;
        bool profilo, precedente, copia;
        QStringList risultato;
    } casi[] = {
        {"stopped between an older version's two renames", false, true, true, {"mario.dat"}},
        {"stopped before the rename over the profile", true, true, false, {"mario.dat"}},
        {"stopped while copying the backup in", true, false, true, {"mario.dat"}},
        {"an older version's login made an empty profile meanwhile",
         true,
         true,
         true,
         {"mario.dat", "mario.dat.bak"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(QFile::copy(profilo, FilePrecedenteRipristino(profilo)));
        ASSERT_TRUE(QFile::copy(profilo, FileCopiaRipristino(profilo)));
        if (!c.precedente)
            QFile::remove(FilePrecedenteRipristino(profilo));
        if (!c.copia)
            QFile::remove(FileCopiaRipristino(profilo));
        if (!c.profilo)
            QFile::remove(profilo);
        const bool vuoto = c.risultato.size() > 1;
        if (vuoto) {
            QFile::remove(profilo);
            ASSERT_TRUE(CreaDatabaseUtente(profilo, "segreta"));
        }
        RecuperaRipristiniInterrotti(PercorsoProgramma);
        EXPECT_EQ(cartellaProgramma(), c.risultato);
        // The catalogue is where the user finds it: the profile, or a backup beside it.
        dao::Database db = ApriDatabaseUtente(c.risultato.last().startsWith("mario.dat.bak")
                                                  ? PercorsoProgramma + "mario.dat.bak"
                                                  : profilo,
                                              "segreta");
        EXPECT_TRUE(DatabaseIntegro(db));
        EXPECT_EQ(db.CountRows("Canzoni"), 1);
    }
    DatabaseCorrente = ApriDatabaseUtente(profilo, "segreta");
}

// A kept catalogue has no settings file of its own: one lying beside it belongs to another
// backup, and is left alone.
TEST_F(Backup, ACatalogueTheStartKeptRestoresFromItsNumberedName) {
    backup();
    ASSERT_TRUE(QFile::copy(cartella + "/mario.dat.bak", PercorsoProgramma + "mario.dat.bak.1"));
    ASSERT_TRUE(QFile::copy(cartella + "/mario.dat.bak", PercorsoProgramma + "luigi.dat.bak.2"));
    testenv::writeFile("program/mario.dat.reg", impostazioniDiUnAltroBackup("mario"));
    testenv::writeFile("program/luigi.dat.reg", impostazioniDiUnAltroBackup("luigi"));
    aggiungi(colCanzoni, {{"titolo", "Dopo"}});
    ScriviImpostazione(ChiaveStampaRecord, "0");
    const QString senzaImpostazioni =
        "Il catalogo %1 è stato ripristinato senza impostazioni: è un catalogo conservato "
        "all'avvio di Velmora e non ha un file di impostazioni proprio (un file .reg accanto a "
        "esso appartiene a un altro backup). Le impostazioni di %2 non sono state cambiate.";
    ripristina(PercorsoProgramma + "mario.dat.bak.1");
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt, senzaImpostazioni.arg("mario.dat.bak.1", "mario"));
    EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbInformation);
    EXPECT_EQ(canzoni(), 1);
    EXPECT_EQ(LeggiImpostazione(ChiaveStampaRecord), "0");
    EXPECT_EQ(LeggiImpostazione(ChiaveFtpServer), "");
    // Kept as a new profile's catalogue: the profile comes, no settings with it.
    ripristina(PercorsoProgramma + "luigi.dat.bak.2");
    ASSERT_EQ(script->count("msgbox"), 2);
    EXPECT_EQ(script->last("msgbox")->Prompt, senzaImpostazioni.arg("luigi.dat.bak.2", "luigi"));
    EXPECT_TRUE(QFileInfo::exists(PercorsoProgramma + "luigi.dat"));
    EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser,
                                     registry::SettingsKey(Impostazioni, "Settings\\luigi")));
    EXPECT_EQ(w->TestoPannello(1), "Ripristino Backup Completato");
    const dialogs::FileRequest& richiesta = script->last("file")->File;
    ASSERT_EQ(richiesta.Filters.size(), 1);
    EXPECT_EQ(richiesta.Filters[0].Pattern, "*.bak;*.bak.[0-9]*") << "the numbered copies show";
}

TEST_F(Backup, RestoreOfAnotherProfile) {
    backup();
    QFile::copy(cartella + "/mario.dat.bak", cartella + "/luigi.dat.bak");
    // The settings file names other places too: only luigi's own section may be touched.
    testenv::writeFile("chiavetta/luigi.dat.reg",
                       "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\luigi]\r\n"
                       "\"StampaImage\"=\"1\"\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\MARIO]\r\n"
                       "\"StampaImage\"=\"7\"\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Altro]\r\n\"x\"=\"y\"\r\n");
    ripristina(cartella + "/luigi.dat.bak");
    EXPECT_EQ(script->count("msgbox"), 0);
    EXPECT_TRUE(QFileInfo::exists(PercorsoProgramma + "luigi.dat"));
    EXPECT_EQ(registry::GetSetting(Impostazioni, "Settings\\LUIGI", "StampaImage"), "1");
    EXPECT_EQ(LeggiImpostazione(ChiaveStampaImage), "0");
    EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser, "Software\\Altro"));
    EXPECT_EQ(canzoni(), 1) << "the logged-in user's work goes on";

    // Now luigi's profile is in the way, in any letter case; so is Mario's for "mario".
    for (const QString& nome :
         {QStringLiteral("luigi"), QStringLiteral("Luigi"), QStringLiteral("Mario")}) {
        QFile::copy(cartella + "/mario.dat.bak", cartella + "/" + nome + ".dat.bak");
        ripristina(cartella + "/" + nome + ".dat.bak");
        EXPECT_EQ(script->last("msgbox")->Prompt,
                  "Utente " + nome +
                      " già esistente!\rImpossibile proseguire senza aver prima eliminato il "
                      "Database appartenente all'utente stesso.\rPer fare ciò è necessario "
                      "premere il pulsante ELIMINA nella finestra di LOGIN che viene "
                      "visualizzata all'avvio di Velmora.");
        EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbOKOnly);
    }
    EXPECT_EQ(cartellaProgramma(), QStringList({"luigi.dat", "mario.dat"}));
}

// The own backup of a user without a password has no key: noise, or a file under a key, is
// no such backup, and is called what it is. For a new profile, it may be that user's backup
// under a password, and both are said.
TEST_F(BackupSenzaPassword, NoiseAsTheOwnBackupIsCalledDamaged) {
    const QString rumore = testenv::writeFile("rumore/mario.dat.bak", casuali(16384));
    const QString protetto = testenv::root() + "/protetto/mario.dat.bak";
    QDir().mkpath(testenv::root() + "/protetto");
    ASSERT_TRUE(CreaDatabaseUtente(protetto, "di qualcuno"));
    const QString rumoreNuovo = testenv::writeFile("rumore/luigi.dat.bak", casuali(16384));
    const QString danneggiato = "Il file di backup è danneggiato o non è un database di Velmora: "
                                "ripristino annullato.";
    struct Caso {
        const char* nome;
        QString file;
        QString messaggio;
    } casi[] = {
        {"noise", rumore, danneggiato},
        {"a database under a key", protetto, danneggiato},
        {"noise as a new profile", rumoreNuovo,
         "Il file di backup è danneggiato, oppure è stato fatto con una password diversa"},
    };
    aggiungi(colCanzoni, {{"titolo", "Dopo"}});
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const int prima = script->count("msgbox");
        ripristina(c.file);
        ASSERT_EQ(script->count("msgbox"), prima + 1);
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith(c.messaggio))
            << script->last("msgbox")->Prompt.toStdString();
        EXPECT_FALSE(script->last("msgbox")->Prompt.contains("password di accesso"));
        ASSERT_TRUE(DatabaseCorrente.IsOpen());
        EXPECT_EQ(canzoni(), 2);
        EXPECT_EQ(cartellaProgramma(), QStringList({"mario.dat"}));
    }
}

// A protected profile as the first versions made it (1024-byte pages, checks calling the
// record layer's function) is the user's backup like any other.
TEST_F(Backup, AProtectedProfileOfTheFirstVersionsRestores) {
    const QString antico = testenv::root() + "/antico/mario.dat.bak";
    ASSERT_TRUE(testenv::ScriviProfiloPrimeVersioni(antico, "segreta"));
    ripristina(antico);
    EXPECT_EQ(script->count("msgbox"), 0);
    ASSERT_TRUE(DatabaseCorrente.IsOpen());
    EXPECT_FALSE(DatabaseCorrente.TableExists(NomeCollezione(colCanzoni)));
    aggiungi(colCartoline, {{"paese", "Italia"}});
    EXPECT_EQ(DatabaseCorrente.CountRows(NomeCollezione(colCartoline)), 1);
    EXPECT_FALSE(FileSenzaChiave(PercorsoProgramma + FileUtenteCorrente));
}

const char* const kVariabileSpeciali = "VELMORA_RIPRISTINO_SPECIALI";

// The kills below stop a child process that backs up and restores without end.
const char* const kVariabileFiglio = "VELMORA_RIPRISTINI";
const QByteArray kAvviato = "RIPRISTINI-AVVIATI";

} // namespace

// Not a test: the job of the child process that the test below starts and kills.
TEST(RipristinoFiglio, DISABLED_RipristinaSenzaFine) {
    const QStringList parti = qEnvironmentVariable(kVariabileFiglio).split('|');
    if (parti.size() != 4)
        GTEST_SKIP() << "started only as a child process";
    const QString programma = parti[0], copie = parti[3];
    dao::Database db = ApriDatabaseUtente(programma + "mario.dat", "segreta");
    std::fputs(kAvviato.constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    QDeadlineTimer limite(180000); // a child whose parent went away stops by itself
    for (int i = 0; !limite.hasExpired(); ++i) {
        BackupUtente(db, copie, "mario.dat", "segreta");
        RipristinaBackup(parti[1 + i % 2], programma, "mario.dat", "segreta", db, [] {});
    }
}

// Not a test: the job of the child process that the test below watches with a deadline. A
// FIFO, a device, a folder, or a link to one, as the backup or as its settings file.
TEST_F(Backup, DISABLED_RifiutaIFileSpeciali) {
    if (qEnvironmentVariable(kVariabileSpeciali).isEmpty())
        GTEST_SKIP() << "started only as a child process";
    // Were a device copied without end, a write past this size would fail rather than fill
    // the disk.
    const rlimit limite{rlim_t{64} << 20, rlim_t{64} << 20};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    backup();
    const QString d = testenv::root() + "/speciali/";
    for (const char* f : {"cartella.dat.bak", "fifo", "regfifo", "regzero"})
        ASSERT_TRUE(QDir().mkpath(d + f));
    for (const char* f : {"tubo.dat.bak", "fifo/mario.dat.bak", "regfifo/mario.dat.reg"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(d + f).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", d + "zero.dat.bak"));
    ASSERT_TRUE(QFile::link("/dev/zero", d + "regzero/mario.dat.reg"));
    ASSERT_TRUE(QFile::link(d + "cartella.dat.bak", d + "collegata.dat.bak"));
    for (const char* f : {"regfifo/mario.dat.bak", "regzero/mario.dat.bak"})
        ASSERT_TRUE(QFile::copy(cartella + "/mario.dat.bak", d + f));
    struct Caso {
        const char* nome;
        QString scelto, rifiutato;
    } casi[] = {
        {"a FIFO as a new profile", d + "tubo.dat.bak", d + "tubo.dat.bak"},
        {"a FIFO as the own backup", d + "fifo/mario.dat.bak", d + "fifo/mario.dat.bak"},
        {"a link to /dev/zero", d + "zero.dat.bak", d + "zero.dat.bak"},
        {"a folder", d + "cartella.dat.bak", d + "cartella.dat.bak"},
        {"a link to a folder", d + "collegata.dat.bak", d + "collegata.dat.bak"},
        {"a settings file that is a FIFO", d + "regfifo/mario.dat.bak",
         d + "regfifo/mario.dat.reg"},
        {"a settings file linked to /dev/zero", d + "regzero/mario.dat.bak",
         d + "regzero/mario.dat.reg"},
    };
    aggiungi(colCanzoni, {{"titolo", "Dopo"}});
    ScriviImpostazione(ChiaveStampaRecord, "0");
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const int prima = script->count("msgbox");
        ripristina(c.scelto);
        ASSERT_EQ(script->count("msgbox"), prima + 1);
        EXPECT_EQ(script->last("msgbox")->Prompt,
                  c.rifiutato + " non è un file regolare (è una cartella, una FIFO o un "
                                "dispositivo): non può essere letto. Ripristino annullato.");
        ASSERT_TRUE(DatabaseCorrente.IsOpen());
        EXPECT_EQ(canzoni(), 2);
        EXPECT_EQ(LeggiImpostazione(ChiaveStampaRecord), "0");
        EXPECT_EQ(cartellaProgramma(), QStringList({"mario.dat"})) << "nothing written";
    }
}

// A restore from a FIFO or a device is refused at once: run in a child, so that one that
// waits or copies without end fails at the deadline instead of hanging the tests. The
// child's files go under this test's folder, removed with it even when the child is killed.
TEST(RipristinoFileSpeciali, AFifoADeviceOrAFolderIsRefusedAtOnce) {
    QProcess figlio;
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(testenv::avviaFiglio(figlio, "Backup.DISABLED_RifiutaIFileSpeciali",
                                     {{kVariabileSpeciali, "1"}, {"TMPDIR", testenv::root()}}));
    const bool finito = figlio.waitForFinished(2 * testenv::kAttesa);
    if (!finito) {
        figlio.kill();
        figlio.waitForFinished(testenv::kAttesa);
    }
    const std::string uscita = figlio.readAll().toStdString();
    ASSERT_TRUE(finito) << "a restore waited on a special file\n" << uscita;
    EXPECT_EQ(figlio.exitCode(), 0) << uscita;
    EXPECT_NE(uscita.find("[  PASSED  ] 1 test"), std::string::npos) << uscita;
}

TEST_F(Backup, KilledAtRandomPointsLeavesAProfileThatOpensWhole) {
    // Backup A holds one song, backup B two.
    const QString a = cartella + "/a/", b = cartella + "/b/", copie = cartella + "/c/";
    for (const QString& d : {a, b, copie})
        QDir().mkpath(d);
    BackupUtente(DatabaseCorrente, a, FileUtenteCorrente, "segreta");
    aggiungi(colCanzoni, {{"titolo", "Seconda"}});
    BackupUtente(DatabaseCorrente, b, FileUtenteCorrente, "segreta");
    w.reset();
    ChiudiRecordsetCollezione(0);
    DatabaseCorrente.Close();
    const QString profilo = PercorsoProgramma + FileUtenteCorrente;

    for (int giro = 0; giro < 12; ++giro) {
        SCOPED_TRACE(giro);
        QProcess figlio;
        const QString lavoro =
            QStringList{PercorsoProgramma, a + "mario.dat.bak", b + "mario.dat.bak", copie}.join(
                '|');
        ASSERT_TRUE(testenv::avviaFiglio(figlio, "RipristinoFiglio.DISABLED_RipristinaSenzaFine",
                                         {{kVariabileFiglio, lavoro}}));
        const QByteArray uscita = testenv::attendiUscita(figlio, kAvviato);
        ASSERT_TRUE(uscita.contains(kAvviato)) << uscita.toStdString();
        // Anywhere in the first few backups and restores, whose steps take milliseconds
        // each (opening a protected file takes longest).
        QThread::msleep(QRandomGenerator::global()->bounded(20, 1500));
        figlio.kill();
        ASSERT_TRUE(figlio.waitForFinished(testenv::kAttesa));

        // The profile, and the catalogue it held before a restore the kill cut short
        // (after its file took the profile's place) kept as a backup: each opens whole.
        const QStringList conservati = RecuperaRipristiniInterrotti(PercorsoProgramma);
        const QStringList presenti = cartellaProgramma();
        EXPECT_EQ(presenti, QStringList{"mario.dat"} + conservati);
        EXPECT_FALSE(FileSenzaChiave(profilo));
        for (const QString& f : presenti) {
            SCOPED_TRACE(f.toStdString());
            EXPECT_TRUE(f == "mario.dat" ||
                        QRegularExpression("^mario\\.dat\\.bak(\\.[0-9]+)?$").match(f).hasMatch());
            dao::Database db = ApriDatabaseUtente(PercorsoProgramma + f, "segreta");
            EXPECT_TRUE(DatabaseIntegro(db));
            const qint64 n = db.CountRows("Canzoni");
            EXPECT_TRUE(n == 1 || n == 2) << n;
        }
        // Each round checks the backups its own kill left.
        for (const QString& f : conservati)
            QFile::remove(PercorsoProgramma + f);
    }
    // The next backup clears whatever temporaries the kills left.
    DatabaseCorrente = ApriDatabaseUtente(profilo, "segreta");
    BackupUtente(DatabaseCorrente, copie, FileUtenteCorrente, "segreta");
    EXPECT_EQ(QDir(copie).entryList({QStringLiteral("*.new-*")}, QDir::Files | QDir::Hidden),
              QStringList());
}
