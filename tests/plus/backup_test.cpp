/*
 * Saves copies of the collections database and puts them back, through Form1's menu and by direct
 * calls to SalvaBackup, RipristinaBackup and RecuperaRipristinoCollezioni. Replies to dialogs are
 * queued in a ScriptGuard before an action runs, and the prompts it recorded are read afterwards,
 * so the queue must follow the order in which the dialogs appear. The tests work on the global
 * DatabaseCollezioni and on personalizza.pls in the program folder: ChiudiDatabase comes before
 * that file is renamed or removed, and InizializzaAmbiente opens it again. After a refusal they
 * look for the same three things: the database open, its collections unchanged and no working copy
 * left beside it.
 */
#include "core/databaseutente.h"
#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/backup.h"
#include "plus/modello.h"
#include "plus/ui/avvioplus.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmmain.h"
#include "plus/ui/frmrecord.h"
#include "plus_fixture.h"
#include "support/testenv.h"
#include "support/utentecomune.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Backup : public DatabasePlus {
protected:
    // Asks ElencoCollezioni again at each call and keeps nothing, so the same expression can be
    // compared before and after a restore. The order of the names is part of the comparison.
    QStringList collezioni() const {
        QStringList out;
        for (const Collezione& c : ElencoCollezioni())
            out << c.nome;
        return out;
    }
    // Joins the path without looking at the disk, so it serves equally for files still to be
    // written and for names that must not exist.
    QString file(const QString& nome) const { return testenv::programFolder() + "/" + nome; }
    // gtest builds a new fixture object for each test, so queued answers and recorded prompts do
    // not pass from one test to the next.
    dialogs::ScriptGuard script;
};

} // namespace

TEST_F(Backup, ACopyWithTheSameKeyAndARestoreThatBringsItBack) {
    // The id is used again after the restore: the copy holds this same collection, so
    // ContaRecord(c) must find its record there.
    const qint32 c = CreaCollezione("Monete", "");
    aggiungiValore(aggiungiCampo(c, {.nome = "anno"}), 1, "1861");
    Form1 m;
    script->fileAnswers = {file("copia.dat")};
    m.mnuBackup->trigger();
    EXPECT_EQ(script->last("file")->File.Title, "File di Backup...");
    EXPECT_EQ(script->last("file")->File.DefaultExtension, "dat");
    EXPECT_TRUE(script->last("file")->File.Save);
    // A backup leaves the program's database open; the CreaCollezione further down writes to it
    // without opening it again.
    EXPECT_TRUE(DatabaseCollezioni.IsOpen());
    // Protected as the database is: no key, no tables.
    EXPECT_THROW(
        dao::DBEngine::OpenDatabase(file("copia.dat"), false, true, StringaConnessione("altra")),
        dao::DaoError);
    // VerificaBackup answers with the reason for a refusal, so an empty string means the file is
    // accepted.
    EXPECT_EQ(VerificaBackup(file("copia.dat")), "");

    // Made after the copy was saved, so this name tells the two states apart: still listed if
    // nothing was restored, gone once copia.dat is in place.
    CreaCollezione("Dopo", "");
    CaricaListaCollezioni(m.List1);
    // Choosing a collection and then a field fills List2 and the property grid. Without that the
    // checks for empty lists after the restore would hold even if the form had cleared nothing.
    m.List1->setCurrentRow(0);
    m.List2->setCurrentRow(0);
    ASSERT_EQ(m.Lv1->topLevelItemCount(), 13);
    auto* r = ApriFinestraRecord(&m, c, 1);
    // The restore closes this window itself; with the attribute off, closing does not also delete
    // the object that r points to.
    r->setAttribute(Qt::WA_DeleteOnClose, false);

    // The record window is open: No keeps everything; Yes and a cancelled dialog too.
    script->msgAnswers = {dialogs::vbNo, dialogs::vbYes};
    m.mnuRestore->trigger();
    // The second round takes the Yes. No file answer is queued for it, since the one set at the
    // start went to the backup, so the file dialog ends as cancelled and the record window has to
    // stay open.
    m.mnuRestore->trigger();
    EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith(
        "La finestra INSERIMENTO RECORD deve essere chiusa prima di procedere con l'operazione "
        "di RESTORE.\r\nSi desidera"));
    EXPECT_EQ(script->last("msgbox")->Style, dialogs::vbYesNoCancel);
    EXPECT_TRUE(FinestraRecordCaricata());
    EXPECT_EQ(collezioni(), QStringList({"Monete", "Dopo"}));

    // The third round has both replies, Yes for the record window and a file for the dialog, and
    // is the one that goes through.
    script->msgAnswers.push_back(dialogs::vbYes);
    script->fileAnswers.push_back(file("copia.dat"));
    m.mnuRestore->trigger();
    EXPECT_FALSE(FinestraRecordCaricata());
    EXPECT_EQ(collezioni(), QStringList({"Monete"}));
    EXPECT_EQ(m.List1->count(), 1);
    // -1 stands for no collection selected. The ids on screen belonged to the replaced database,
    // so the form must drop its selection together with the lists that hung on it.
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
    // mario.dat is made with the same password as the collections database, so the key cannot be
    // what gives it away: it has to be refused for what it contains. rotto.dat is no database at
    // all.
    for (const char* f : {"rotto.dat", "mario.dat"}) {
        script->fileAnswers.push_back(file(f));
        m.mnuRestore->trigger();
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Impossibile ripristinare il backup"))
            << f;
        EXPECT_EQ(collezioni(), QStringList({"Tappi"})) << f;
    }
    // A restore whose file will not open brings the old database back and says so.
    EXPECT_THROW(RipristinaBackup(file("rotto.dat")), dao::DaoError);
    // The exception must not leave the program without its database, because the code that follows
    // uses DatabaseCollezioni without opening it.
    EXPECT_TRUE(DatabaseCollezioni.IsOpen());
    EXPECT_EQ(collezioni(), QStringList({"Tappi"}));
}

TEST_F(Backup, ABackupWithoutCollectionsAsksForANewOne) {
    Form1 m;
    // Saved while there is no collection yet, so restoring it later leads back to an empty list.
    script->fileAnswers = {file("vuoto.dat")};
    m.mnuBackup_Click();
    CreaCollezione("Tappi", "");
    script->fileAnswers.push_back(file("vuoto.dat"));
    m.mnuRestore_Click();
    EXPECT_TRUE(collezioni().isEmpty());
    // Finding no collection after the restore, the form asks for a first one. No input answer is
    // queued, and the list checked above is still empty after the question.
    EXPECT_EQ(script->last("input")->Prompt, "Digita il nome della nuova Collezione?");
}

namespace {

// A database with the add-on's three table names but columns of its own.
void tabelleOmonime(const QString& percorso, const QString& password) {
    // An empty password gives the bare locale string, hence a file without a key; otherwise the
    // key goes into the connection string. The two refusals, for the key and for the columns, can
    // so be tried apart.
    dao::Database db = dao::DBEngine::CreateDatabase(
        percorso, password.isEmpty() ? LocaleConnessione : StringaConnessione(password));
    for (const char* t : {"collezioni", "campi", "valori"}) {
        dao::TableDef td = db.CreateTableDef(QString::fromLatin1(t));
        // Only these two columns are made, so a check that stopped at the table names would take
        // the file for a collections database.
        td.Append(td.CreateField(QStringLiteral("id"), dao::dbLong));
        td.Append(td.CreateField(QStringLiteral("altro"), dao::dbText));
        db.AppendTableDef(td);
    }
    // Closed before returning, so that this connection no longer holds the file when a test checks
    // or restores it.
    db.Close();
}

} // namespace

TEST_F(Backup, NoBackupOntoTheOpenDatabase) {
    CreaCollezione("Tappi", "");
    Form1 m;
    // Two spellings of one file. The second has "/./" in it, so comparing the path strings would
    // not recognise the open database; the refusal has to work out which file is meant.
    for (const QString& bersaglio :
         {file("personalizza.pls"), testenv::programFolder() + "/./personalizza.pls"}) {
        SCOPED_TRACE(bersaglio.toStdString());
        script->fileAnswers.push_back(bersaglio);
        m.mnuBackup_Click();
        // ASSERT leaves the test here if no message was shown, before the lines below dereference
        // the result.
        ASSERT_TRUE(script->last("msgbox"));
        EXPECT_TRUE(script->last("msgbox")->Prompt.startsWith("Backup non riuscito"))
            << script->last("msgbox")->Prompt.toStdString();
        // The open database stays the file in place, and writes still go through.
        CreaCollezione("Ancora", "");
        // Closing and opening again reads what is really at the path. Had the backup replaced the
        // file under the open connection, "Ancora" would have gone into a file no longer reachable
        // by that name and would be absent now.
        ChiudiDatabase();
        InizializzaAmbiente();
        // Looks for the two names instead of comparing the whole list, because the loop creates
        // "Ancora" once in each round.
        EXPECT_TRUE(collezioni().contains("Ancora"));
        EXPECT_TRUE(collezioni().contains("Tappi"));
    }
}

TEST_F(Backup, OnlyAWholeCollectionsDatabaseIsRestored) {
    CreaCollezione("Tappi", "");
    Form1 m;
    script->fileAnswers = {file("buono.dat")};
    m.mnuBackup_Click();
    tabelleOmonime(file("senzachiave.dat"), QString());
    tabelleOmonime(file("altrecolonne.dat"), PasswordDatabase());
    // Starts from a copy that is good in itself, so the damage is what sets this file apart from
    // buono.dat, which is accepted at the end.
    const QString rotto = testenv::copiaDanneggiata(file("buono.dat"), "program/rotto.dat", 8192);
    // A copy of the right database without its key is refused too: no restore may leave
    // the collections readable by anyone.
    {
        dao::Database chiaro = dao::DBEngine::CreateDatabase(file("chiaro.dat"), LocaleConnessione);
        chiaro.Close();
    }
    struct Caso {
        const char* nome;
        QString file;
    } casi[] = {
        {"same table names, no key, other columns", file("senzachiave.dat")},
        {"same table names and key, other columns", file("altrecolonne.dat")},
        {"pages turned over", rotto},
        {"no key", file("chiaro.dat")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // An empty path would be refused as well, but for the wrong reason, and would hide that
        // the damaged copy had not been made.
        ASSERT_FALSE(c.file.isEmpty());
        // Checked at two levels: VerificaBackup gives a reason, and RipristinaBackup throws by
        // itself, so a caller that skips the first check still cannot bring the file in.
        EXPECT_FALSE(VerificaBackup(c.file).isEmpty());
        EXPECT_THROW(RipristinaBackup(c.file), dao::DaoError);
        EXPECT_TRUE(DatabaseCollezioni.IsOpen());
        EXPECT_EQ(collezioni(), QStringList({"Tappi"}));
        // FileCopiaRipristino names the working copy a restore makes beside the database. After a
        // refusal it must be gone.
        EXPECT_FALSE(QFile::exists(FileCopiaRipristino(file("personalizza.pls"))));
    }
    // The counter-check: the same function accepts the sound copy, so the refusals above do not
    // come from a check that turns everything down.
    EXPECT_EQ(VerificaBackup(file("buono.dat")), "");
}

namespace {

// Environment variable that hands the child its job: the program folder and the two backups,
// joined by '|'.
const char* const kFiglioPlus = "VELMORA_RIPRISTINI_PLUS";
// Printed by the child once its environment is ready. The parent waits for it, so the kill cannot
// fall before the child has its database open.
const QByteArray kAvviatoPlus = "RIPRISTINI-PLUS-AVVIATI";

} // namespace

// Not a test: the job of the child process that the test below starts and kills.
TEST(RipristinoPlusFiglio, DISABLED_RipristinaSenzaFine) {
    // In an ordinary run the variable is not set, the split does not give three parts and the test
    // skips itself, so the endless job runs just for a parent that asks for it.
    const QStringList parti = qEnvironmentVariable(kFiglioPlus).split('|');
    if (parti.size() != 3)
        GTEST_SKIP() << "started only as a child process";
    // Set before InizializzaAmbiente, so that the child works on the parent's program folder
    // instead of one of its own.
    qputenv("VELMORA_HOME", parti[0].toUtf8());
    InizializzaAmbiente();
    std::fputs(kAvviatoPlus.constData(), stdout);
    std::fputs("\n", stdout);
    // Standard output into a pipe is buffered in blocks; without the flush the line would stay in
    // the child and the parent would wait for it in vain.
    std::fflush(stdout);
    QDeadlineTimer limite(180000); // a child whose parent went away stops by itself
    // Alternates the two backups: i = 0 takes parti[1], i = 1 takes parti[2], i = 2 parti[1]
    // again. The content thus changes from one restore to the next, one collection and then two.
    for (int i = 0; !limite.hasExpired(); ++i)
        RipristinaBackup(parti[1 + i % 2]);
}

TEST_F(Backup, KilledAtRandomPointsLeavesADatabaseThatOpens) {
    // Backup A holds one collection, backup B two.
    CreaCollezione("Prima", "");
    SalvaBackup(testenv::root() + "/a.dat");
    CreaCollezione("Seconda", "");
    SalvaBackup(testenv::root() + "/b.dat");
    // The child opens and replaces this same file, so the parent lets go of it first.
    ChiudiDatabase();
    // The rounds build on one another: each starts from the database that the previous kill and
    // recovery left, not from a fresh one.
    for (int giro = 0; giro < 12; ++giro) {
        SCOPED_TRACE(giro);
        QProcess figlio;
        const QString lavoro = QStringList{testenv::programFolder(), testenv::root() + "/a.dat",
                                           testenv::root() + "/b.dat"}
                                   .join('|');
        ASSERT_TRUE(testenv::avviaFiglio(
            figlio, "RipristinoPlusFiglio.DISABLED_RipristinaSenzaFine", {{kFiglioPlus, lavoro}}));
        const QByteArray uscita = testenv::attendiUscita(figlio, kAvviatoPlus);
        // Without the marker the child may not have started a restore, and killing it would prove
        // nothing, so the test stops with the child's output.
        ASSERT_TRUE(uscita.contains(kAvviatoPlus)) << uscita.toStdString();
        // Anywhere in the first few backups and restores, whose steps take milliseconds
        // each (opening a protected file takes longest).
        QThread::msleep(QRandomGenerator::global()->bounded(20, 1500));
        // On Unix this is SIGKILL, which a process cannot catch: no destructor or cleanup runs in
        // the child, and the files stay as they were at that instant.
        figlio.kill();
        // The child must have ended before the recovery runs, or both could be working on the same
        // files.
        ASSERT_TRUE(figlio.waitForFinished(testenv::kAttesa));

        // The next start: whatever the kill left is put right and the database opens whole.
        RecuperaRipristinoCollezioni();
        // Comes after the recovery on purpose: opening makes a new, empty database where there is
        // none, which would take the place of one that an interrupted restore had set aside.
        InizializzaAmbiente();
        EXPECT_TRUE(DatabaseIntegro(DatabaseCollezioni));
        const QStringList c = collezioni();
        // Either backup may have been the last to get in place, so both lists are right. An empty
        // or different list would mean a restore seen half done.
        EXPECT_TRUE(c == QStringList({"Prima"}) || c == QStringList({"Prima", "Seconda"}))
            << c.join(',').toStdString();
        ChiudiDatabase();
        // The working files of a restore have names beginning with a dot, which QDir lists only
        // with the Hidden flag. None may outlive the recovery.
        EXPECT_EQ(QDir(testenv::programFolder())
                      .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

TEST_F(Backup, NextStartPutsRightWhatAnInterruptedRestoreLeft) {
    CreaCollezione("Tappi", "");
    // Copied below under the names of the leftovers. It holds the same collection as the database,
    // so "Tappi" is the expected list whichever file the recovery chooses.
    SalvaBackup(file("copia.dat"));
    ChiudiDatabase();
    const QString db = file("personalizza.pls");
    struct Caso {
        const char* nome;
        bool database;
        QStringList lasciati; // beside the database
    } casi[] = {
        {"an older version stopped between its two renames",
         false,
         {"personalizza.pls.old", "personalizza.pls.restore"}},
        {"stopped after the rename over the database", true, {".personalizza.pls.precedente"}},
        {"stopped while copying the backup in", true, {".personalizza.pls.ripristino"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const QString& f : c.lasciati)
            ASSERT_TRUE(QFile::copy(file("copia.dat"), file(f)));
        // In the first case the database itself is gone and the recovery has to find it again
        // among the files beside it; in the other two it is in place and just the leftovers must
        // go.
        if (!c.database) {
            ASSERT_TRUE(QFile::remove(db));
        }
        RecuperaRipristinoCollezioni();
        InizializzaAmbiente();
        EXPECT_EQ(collezioni(), QStringList({"Tappi"}));
        ChiudiDatabase();
        // The whole folder is compared, hidden files included: the database and the backup made
        // here stay, and the recovery clears away what the case had put there.
        EXPECT_EQ(QDir(testenv::programFolder()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"copia.dat", "personalizza.pls"}));
    }
}

namespace {

// Once the deadline has passed, opens the FIFO's writing end and writes into it, again and
// again, so that a read that waits on it ends: the test then fails instead of hanging.
class SbloccoFifo {
public:
    explicit SbloccoFifo(const QString& fifo)
        : m_nome(QFile::encodeName(fifo)), m_filo([this] { sorveglia(); }) {}
    // Raises the flag under the mutex, wakes the thread and joins it. A std::thread destroyed
    // while still joinable would end the whole program.
    ~SbloccoFifo() {
        {
            const std::lock_guard lock(m_mutex);
            m_fine = true;
        }
        m_cv.notify_all();
        m_filo.join();
    }
    // The thread holds this object's address, so a copied or assigned object could not take it
    // over.
    SbloccoFifo(const SbloccoFifo&) = delete;
    SbloccoFifo& operator=(const SbloccoFifo&) = delete;
    // Whether something waited on the FIFO until the deadline.
    bool usato() {
        const std::lock_guard lock(m_mutex);
        return m_usato;
    }

private:
    // Runs in the watching thread and holds the mutex except while it waits. Until the deadline it
    // does nothing but look at m_fine; after it, it tries the FIFO again at each turn, so a second
    // blocked read is released too.
    void sorveglia() {
        const QDeadlineTimer limite(testenv::kAttesa);
        std::unique_lock lock(m_mutex);
        while (!m_fine) {
            if (limite.hasExpired()) {
                // With O_NONBLOCK, opening a FIFO for writing fails at once if nobody has it open
                // for reading. A valid descriptor therefore proves that a reader is there, and the
                // watcher itself cannot get stuck.
                const int fd = ::open(m_nome.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_usato = true;
                    const QByteArray rumore(512, 'x');
                    // The result does not matter: the open has already released a reader blocked
                    // in its own open, and the close that follows gives it the end of the data.
                    [[maybe_unused]] const ssize_t scritti =
                        ::write(fd, rumore.constData(), size_t(rumore.size()));
                    ::close(fd);
                }
            }
            // Gives up the mutex for up to 20 ms, which lets usato() and the destructor in and
            // sets the pace of the attempts.
            m_cv.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    QByteArray m_nome;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_fine = false;
    bool m_usato = false;
    // Declared last because members are initialised in this order: the thread starts using the
    // name, the mutex and the flags at once, so they must exist before it does.
    std::thread m_filo;
};

} // namespace

TEST_F(Backup, ARestoreFromAFifoOrAFolderIsRefusedWithoutWaitingOnIt) {
    CreaCollezione("Tappi", "");
    const QString fifo = file("tubo.dat");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cartella = file("cartella.dat");
    ASSERT_TRUE(QDir().mkpath(cartella));
    // Started before the first restore touches the FIFO, so that a blocked read is released from
    // the outset.
    SbloccoFifo sblocco(fifo);
    Form1 m;
    for (const QString& scelto : {fifo, cartella}) {
        SCOPED_TRACE(scelto.toStdString());
        const QString rifiuto = scelto + " non è un file regolare (è una cartella, una FIFO o "
                                         "un dispositivo): non può essere letto.";
        script->fileAnswers.push_back(scelto);
        m.mnuRestore->trigger();
        ASSERT_TRUE(script->last("msgbox"));
        EXPECT_EQ(script->last("msgbox")->Prompt.toStdString(),
                  ("Impossibile ripristinare il backup:\r\n" + rifiuto).toStdString());
        // The restore's own copy refuses it too, before it closes anything.
        try {
            RipristinaBackup(scelto);
            // Reached only when the restore did not throw, which is a failure in itself.
            ADD_FAILURE() << "restored";
        } catch (const dao::DaoError& e) {
            EXPECT_EQ(e.Description().toStdString(), rifiuto.toStdString());
        }
        EXPECT_TRUE(DatabaseCollezioni.IsOpen());
        EXPECT_EQ(collezioni(), QStringList({"Tappi"}));
        EXPECT_FALSE(QFile::exists(FileCopiaRipristino(file("personalizza.pls"))));
    }
    // A restore that waited until the watcher wrote could still end with the right message; this
    // flag is what tells the two apart.
    EXPECT_FALSE(sblocco.usato()) << "the restore waited on the FIFO";
}

TEST_F(Backup, RefusedBackupsAreToldInItalian) {
    CreaCollezione("Tappi", "");
    // A whole collections database under another key: the engine sees only noise in it.
    ChiudiDatabase();
    CreaDatabaseCollezioni(file("altrachiave.dat"), "Altra123");
    InizializzaAmbiente();
    testenv::writeFile("program/testo.dat", QByteArray(4096, 'x'));
    // Random bytes look like an encrypted file, which has no readable header either. That is why
    // the message expected for it also mentions another password.
    QByteArray rumore(8192, '\0');
    for (char& c : rumore)
        c = char(QRandomGenerator::global()->bounded(256));
    testenv::writeFile("program/rumore.dat", rumore);
    // The literal has 15 characters and the length 16 takes in its closing zero byte, which makes
    // the header of an unencrypted SQLite file. With 4080 bytes of noise the file is 4096 long.
    testenv::writeFile("program/intestazione.dat",
                       QByteArray("SQLite format 3", 16) + rumore.left(4080));
    const QString danneggiato =
        QStringLiteral("Il file di backup %1 è danneggiato o non è un database delle collezioni, "
                       "oppure è stato creato con un'altra password del database.");
    // The messages hold the bare file name, although the restore is given the full path.
    struct Caso {
        const char* nome;
        QString file;
        QString messaggio;
    } casi[] = {
        {"made under another key", "altrachiave.dat", danneggiato.arg("altrachiave.dat")},
        {"text, no database", "testo.dat", danneggiato.arg("testo.dat")},
        {"noise like a protected file", "rumore.dat", danneggiato.arg("rumore.dat")},
        {"the engine's header without a key", "intestazione.dat",
         "Il file intestazione.dat non è protetto dalla password del database: ripristinarlo "
         "lascerebbe le collezioni leggibili da chiunque."},
    };
    Form1 m;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        script->fileAnswers.push_back(file(c.file));
        m.mnuRestore->trigger();
        ASSERT_TRUE(script->last("msgbox"));
        EXPECT_EQ(script->last("msgbox")->Prompt.toStdString(),
                  ("Impossibile ripristinare il backup:\r\n" + c.messaggio).toStdString());
        // The restore names the file chosen, not its copy.
        try {
            RipristinaBackup(file(c.file));
            ADD_FAILURE() << "restored";
        } catch (const dao::DaoError& e) {
            EXPECT_EQ(e.Description().toStdString(), c.messaggio.toStdString());
        }
        EXPECT_EQ(collezioni(), QStringList({"Tappi"}));
    }
}

TEST_F(Backup, ARestoreIntoAFolderThatCannotBeWrittenNamesTheFolderNotTheBackup) {
    CreaCollezione("Tappi", "");
    const QString fuori = testenv::root() + "/fuori";
    QDir().mkpath(fuori);
    const QString backup = fuori + "/copia.dat";
    SalvaBackup(backup);
    // 0755 in octal terms; soloLettura takes the owner's write bit away, which still lets the
    // folder be listed and entered but not changed.
    const auto aperta = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther;
    const auto soloLettura = aperta & ~QFileDevice::WriteOwner;
    // The test's folders reachable by any user; the backup readable unless a case says not.
    for (const QString& cartella : {testenv::root(), fuori, testenv::programFolder()})
        ASSERT_TRUE(QFile::setPermissions(cartella, aperta));
    // Taken before the permissions change, and compared after each case to show that nothing was
    // added or removed.
    const QStringList contenuto =
        QDir(testenv::programFolder()).entryList(QDir::AllEntries | QDir::Hidden);
    const struct {
        const char* nome;
        bool cartellaScrivibile;
        bool backupLeggibile;
        QString messaggio;
    } casi[] = {
        {"the database's folder read-only", false, true,
         "Impossibile scrivere nella cartella " + testenv::programFolder() +
             " del database: il ripristino non è stato eseguito."},
        {"a backup that cannot be read", true, false, "Impossibile aprire il file " + backup},
    };
    Form1 m;
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        ASSERT_TRUE(QFile::setPermissions(testenv::programFolder(),
                                          k.cartellaScrivibile ? aperta : soloLettura));
        ASSERT_TRUE(QFile::setPermissions(
            backup, k.backupLeggibile ? QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther
                                      : QFileDevice::WriteOwner));
        {
            // Permission bits do not stop root, so the attempts run as an ordinary user. The block
            // ends the object's life before the checks and before the permissions are set again.
            const testenv::ComeUtenteComune utente;
            if (!utente.Riuscito())
                GTEST_SKIP() << "root could not act as an ordinary user";
            script->fileAnswers.push_back(backup);
            m.mnuRestore->trigger();
            try {
                RipristinaBackup(backup);
                ADD_FAILURE() << "restored";
            } catch (const dao::DaoError& e) {
                EXPECT_TRUE(e.Description().startsWith(k.messaggio))
                    << e.Description().toStdString();
            }
        }
        ASSERT_TRUE(script->last("msgbox"));
        const QString detto = script->last("msgbox")->Prompt;
        EXPECT_TRUE(detto.startsWith("Impossibile ripristinare il backup:\r\n" + k.messaggio))
            << detto.toStdString();
        // The message must blame the right side: with the folder read-only it speaks of the folder
        // and does not name the backup, with the backup unreadable the other way round.
        EXPECT_EQ(detto.contains("cartella"), !k.cartellaScrivibile) << detto.toStdString();
        EXPECT_EQ(detto.contains(backup), !k.backupLeggibile) << detto.toStdString();
        // Nothing changed: the same database, open, and nothing left beside it.
        EXPECT_TRUE(DatabaseCollezioni.IsOpen());
        EXPECT_EQ(collezioni(), QStringList({"Tappi"}));
        EXPECT_EQ(QDir(testenv::programFolder()).entryList(QDir::AllEntries | QDir::Hidden),
                  contenuto);
        // Opens the folder again for the next case.
        ASSERT_TRUE(QFile::setPermissions(testenv::programFolder(), aperta));
    }
}

TEST_F(Backup, ThroughASymbolicLinkTheFileItLeadsToIsRestoredAndTheLinkStays) {
    const qint32 c = CreaCollezione("Monete", "");
    aggiungiValore(aggiungiCampo(c, {.nome = "anno"}), 1, "1861");
    SalvaBackup(file("copia.dat"));
    ChiudiDatabase();
    // The database lives in a synced folder; the program folder holds a link to it.
    const QString sincronizzata = testenv::root() + "/sincronizzata";
    ASSERT_TRUE(QDir().mkpath(sincronizzata));
    const QString reale = sincronizzata + "/personalizza.pls";
    const QString collegamento = file("personalizza.pls");
    // The real file moves away and a link takes its usual name, so from here on the program
    // reaches its database through the link.
    ASSERT_TRUE(QFile::rename(collegamento, reale));
    ASSERT_TRUE(QFile::link(reale, collegamento));
    InizializzaAmbiente();
    CreaCollezione("Dopo", "");

    // A backup onto the file the link leads to would take it away from under the program.
    EXPECT_THROW(SalvaBackup(reale), dao::DaoError);
    // A backup reads the file the link leads to.
    SalvaBackup(file("dopo.dat"));
    {
        dao::Database db = dao::DBEngine::OpenDatabase(file("dopo.dat"), false, true,
                                                       StringaConnessione(PasswordDatabase()));
        // "Monete" and "Dopo": the backup took the content of the linked file as it was at that
        // moment.
        EXPECT_EQ(db.CountRows("collezioni"), 2);
    }
    RipristinaBackup(file("copia.dat"));
    EXPECT_EQ(collezioni(), QStringList({"Monete"}));
    EXPECT_EQ(ContaRecord(c), 1);
    CreaCollezione("Ancora", "");
    ChiudiDatabase();
    // A rename onto the link's own path would have put an ordinary file in its place and cut it
    // off from the synced folder.
    EXPECT_EQ(QFileInfo(collegamento).symLinkTarget(), reale);
    {
        dao::Database db =
            dao::DBEngine::OpenDatabase(reale, false, true, StringaConnessione(PasswordDatabase()));
        // "Monete" from the restored copy and "Ancora" written after it, read here from the real
        // file without the link: both the restore and the later write arrived there.
        EXPECT_EQ(db.CountRows("collezioni"), 2);
    }

    // What a restore stopped half-way leaves beside the linked file is put right there.
    ASSERT_TRUE(QFile::copy(file("dopo.dat"), FileCopiaRipristino(reale)));
    // With the line above, both kinds of leftover lie beside the real file: a working copy holding
    // "Monete" and "Dopo", and a set-aside database equal to the present one.
    ASSERT_TRUE(QFile::copy(reale, FilePrecedenteRipristino(reale)));
    EXPECT_TRUE(RecuperaRipristinoCollezioni().isEmpty());
    InizializzaAmbiente();
    // "Dopo" is not in the list, so the leftover working copy was not taken for the database.
    EXPECT_EQ(collezioni(), QStringList({"Monete", "Ancora"}));
    EXPECT_EQ(QFileInfo(collegamento).symLinkTarget(), reale);
    // The System flag also lists links whose target is gone, which Files alone would leave out.
    EXPECT_EQ(QDir(sincronizzata).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"personalizza.pls"}));
    EXPECT_EQ(QDir(testenv::programFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"copia.dat", "dopo.dat", "personalizza.pls"}));
}

TEST_F(Backup, ADatabaseAnOlderRestoreSetAsideIsKeptBesideANewOneAndTheStartSaysWhere) {
    CreaCollezione("Tappi", "");
    ChiudiDatabase();
    // An older version moved the database to ".old" and was killed before it renamed its
    // copy into place; a start since then made a new, empty database.
    const QString db = file("personalizza.pls");
    ASSERT_TRUE(QFile::rename(db, db + ".old"));
    ASSERT_TRUE(QFile::copy(db + ".old", db + ".restore"));
    InizializzaAmbiente();
    ChiudiDatabase();
    // A file of the user's already has the first free name.
    testenv::writeFile("program/personalizza.pls.bak", "dell'utente");

    std::unique_ptr<frmMAIN> principale = Main(false);
    ASSERT_TRUE(principale);
    // ".bak" belongs to the user's file, so the next name has a number added.
    const QString conservato = db + ".bak.1";
    ASSERT_GE(script->count("msgbox"), 1);
    // The notice must be the first dialog of the start, before the question about a new
    // collection.
    const auto avviso = script->shown[0];
    EXPECT_EQ(avviso.Kind, "msgbox");
    EXPECT_EQ(avviso.Prompt,
              "Un ripristino interrotto aveva lasciato da parte un database delle collezioni, "
              "che è stato conservato come:\r\n" +
                  conservato +
                  "\r\nPer riaverlo, scegliere Restore nel menu Collezione e aprire quel file "
                  "(tipo \"Tutti i files\").");
    EXPECT_EQ(avviso.Title, "PLUS for Velmora");
    // The new database is the one opened; it has no collection, so the first one is asked for.
    EXPECT_TRUE(collezioni().isEmpty());
    EXPECT_EQ(script->last("input")->Prompt, "Digita il nome della nuova Collezione?");
    principale.reset();
    EXPECT_EQ(VerificaBackup(conservato), "");
    QFile dellUtente(file("personalizza.pls.bak"));
    ASSERT_TRUE(dellUtente.open(QIODevice::ReadOnly));
    // Its content is read back to show that the user's file was neither overwritten nor moved.
    EXPECT_EQ(dellUtente.readAll(), "dell'utente");
    EXPECT_EQ(QDir(testenv::programFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"personalizza.pls", "personalizza.pls.bak", "personalizza.pls.bak.1"}));

    // The kept database is brought back by a restore, and the next start says nothing more.
    InizializzaAmbiente();
    RipristinaBackup(conservato);
    EXPECT_EQ(collezioni(), QStringList({"Tappi"}));
    ChiudiDatabase();
    // Forgets the dialogs of the first start, so that what is recorded from here belongs to the
    // second one.
    script->shown.clear();
    principale = Main(false);
    ASSERT_TRUE(principale);
    // No notice, because nothing is set aside any more, and no question either, because "Tappi" is
    // back in the database.
    EXPECT_TRUE(script->shown.empty());
    principale.reset();

    // A restore killed after its copy took the database's place left the database it
    // replaced beside it: that is kept too, under the next free name.
    ASSERT_TRUE(QFile::copy(db, FilePrecedenteRipristino(db)));
    InizializzaAmbiente();
    // Makes the database differ from the one set aside. In the tests above the two held the same
    // collections and the recovery kept no extra file.
    CreaCollezione("Dopo", "");
    ChiudiDatabase();
    // ".bak" is the user's and ".bak.1" is still there after being restored from, so the next free
    // name is ".bak.2".
    EXPECT_EQ(RecuperaRipristinoCollezioni(), QStringList{db + ".bak.2"});
    EXPECT_FALSE(QFileInfo::exists(FilePrecedenteRipristino(db)));
    EXPECT_EQ(VerificaBackup(db + ".bak.2"), "");
}
