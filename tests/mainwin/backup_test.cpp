#include "entry/profilo.h"

#include "core/impostazioni.h"
#include "mainwin/backup.h"
#include "mainwin/ui/frm1.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "search/risultatiricerca.h"
#include "search/ui/frmfind.h"

#include <QDir>
#include <QFile>

namespace {

// A logged-in user whose profile is protected by a password.
class Backup : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        DatabaseCorrente.Close();
        QFile::remove(PercorsoProgramma + FileUtenteCorrente);
        PasswordUtenteCorrente = "segreta";
        ASSERT_TRUE(CreaDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, "segreta"));
        DatabaseCorrente = ApriDatabaseUtente(PercorsoProgramma + FileUtenteCorrente, "segreta");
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

} // namespace
