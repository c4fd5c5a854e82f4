#include "core/databaseutente.h"
#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/backup.h"
#include "plus/modello.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmrecord.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QFile>
#include <QListWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class Backup : public DatabasePlus {
protected:
    QStringList collezioni() const {
        QStringList out;
        for (const Collezione& c : ElencoCollezioni())
            out << c.nome;
        return out;
    }
    QString file(const QString& nome) const { return testenv::programFolder() + "/" + nome; }
    dialogs::ScriptGuard script;
};

} // namespace

TEST_F(Backup, ACopyWithTheSameKeyAndARestoreThatBringsItBack) {
    const qint32 c = CreaCollezione("Monete", "");
    aggiungiValore(aggiungiCampo(c, {.nome = "anno"}), 1, "1861");
    Form1 m;
    script->fileAnswers = {file("copia.dat")};
    m.mnuBackup->trigger();
    EXPECT_EQ(script->last("file")->File.Title, "File di Backup...");
    EXPECT_EQ(script->last("file")->File.DefaultExtension, "dat");
    EXPECT_TRUE(script->last("file")->File.Save);
    EXPECT_TRUE(DatabaseCollezioni.IsOpen());
    // Protected as the database is: no key, no tables.
    EXPECT_THROW(
        dao::DBEngine::OpenDatabase(file("copia.dat"), false, true, StringaConnessione("altra")),
        dao::DaoError);
    EXPECT_EQ(VerificaBackup(file("copia.dat")), "");

    CreaCollezione("Dopo", "");
    CaricaListaCollezioni(m.List1);
    m.List1->setCurrentRow(0);
    m.List2->setCurrentRow(0);
    ASSERT_EQ(m.Lv1->topLevelItemCount(), 13);
    auto* r = ApriFinestraRecord(&m, c, 1);
    r->setAttribute(Qt::WA_DeleteOnClose, false);

    // The record window is open: No keeps everything; Yes and a cancelled dialog too.
    script->msgAnswers = {dialogs::vbNo, dialogs::vbYes};
    m.mnuRestore->trigger();
    m.mnuRestore->trigger();
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith(
        "La finestra INSERIMENTO RECORD deve essere chiusa prima di procedere con l'operazione "
        "di RESTORE.\r\nSi desidera"));
    EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbYesNoCancel);
    EXPECT_TRUE(FinestraRecordCaricata());
    EXPECT_EQ(collezioni(), QStringList({"Monete", "Dopo"}));

    script->msgAnswers.push_back(dialogs::vbYes);
    script->fileAnswers.push_back(file("copia.dat"));
    m.mnuRestore->trigger();
    EXPECT_FALSE(FinestraRecordCaricata());
    EXPECT_EQ(collezioni(), QStringList({"Monete"}));
    EXPECT_EQ(m.List1->count(), 1);
    EXPECT_EQ(m.Idtabella, -1);
    EXPECT_EQ(m.List2->count(), 0);
    EXPECT_EQ(m.Lv1->topLevelItemCount(), 0);
    EXPECT_EQ(ContaRecord(c), 1);
    EXPECT_FALSE(QFile::exists(file("personalizza.pls.old")));
}

TEST_F(Backup, ADamagedOrForeignFileIsRefusedAndTheDatabaseStays) {
    CreaCollezione("Tappi", "");
    Form1 m;
    testenv::writeFile("program/rotto.dat", QByteArray(4096, 'x'));
    // A profile of the main program: a database, but not of collections.
    ASSERT_TRUE(CreaDatabaseUtente(file("mario.dat"), PasswordDatabase()));
    for (const char* f : {"rotto.dat", "mario.dat"}) {
        script->fileAnswers.push_back(file(f));
        m.mnuRestore->trigger();
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Impossibile ripristinare il backup"))
            << f;
        EXPECT_EQ(collezioni(), QStringList({"Tappi"})) << f;
    }
    // A restore whose file will not open brings the old database back and says so.
    EXPECT_THROW(RipristinaBackup(file("rotto.dat")), dao::DaoError);
    EXPECT_TRUE(DatabaseCollezioni.IsOpen());
    EXPECT_EQ(collezioni(), QStringList({"Tappi"}));
}

TEST_F(Backup, ABackupWithoutCollectionsAsksForANewOne) {
    Form1 m;
    script->fileAnswers = {file("vuoto.dat")};
    m.mnuBackup_Click();
    CreaCollezione("Tappi", "");
    script->fileAnswers.push_back(file("vuoto.dat"));
    m.mnuRestore_Click();
    EXPECT_TRUE(collezioni().isEmpty());
    EXPECT_EQ(script->last("input")->Prompt, "Digita il nome della nuova Collezione?");
}
