#include "import_profilo.h"

#include "core/impostazioni.h"
#include "entry/conversioni.h"
#include "exchange/importarubrica.h"
#include "exchange/ui/importazioni.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include <sys/stat.h>

using namespace dialogs;

namespace {

const QString Fixture =
    QStringLiteral(VELMORA_SOURCE_DIR "/tests/fixtures/exchange/import/rubrica/");

class ImportRubrica : public ProfiloImport {};

TEST_F(ImportRubrica, AddsTheContactsAndTellsHowItWent) {
    const QString lungo =
        testenv::writeFile("lungo.csv", "Nome;Cognome\r\n" + QByteArray(300, 'n') + ";Rossi\r\n");
    const struct {
        const char* nome;
        QString file;
        int aggiunti;
        const char* stato;
    } casi[] = {
        {"due contatti", Fixture + "base_crlf.in", 2, "Importazione Eseguita Correttamente"},
        {"solo intestazione", Fixture + "solo_intestazione.in", 0,
         "Importazione Eseguita Correttamente"},
        {"contatto corto", Fixture + "corto.in", 1, "Importazione terminata"},
        {"valore rifiutato dalla colonna", lungo, 1, "Importazione terminata"},
    };
    crea(colRubrica);
    int totale = 0;
    for (const auto& c : casi) {
        stato.clear();
        ImportaRubricaWin(c.file);
        totale += c.aggiunti;
        EXPECT_EQ(conta(colRubrica), totale) << c.nome;
        EXPECT_EQ(stato[1], c.stato) << c.nome;
    }
    const std::vector<int> righe = ids(colRubrica);
    const QVariantMap primo = riga(colRubrica, righe.front());
    EXPECT_EQ(primo["nome"], "Nome1");
    EXPECT_EQ(primo["note"], "una riga");
    EXPECT_EQ(primo["anni"], 0);
    EXPECT_EQ(primo["male"], true);
    EXPECT_EQ(primo["data_inserimento"].toDateTime(), Oggi());
    const QVariantMap ultimo = riga(colRubrica, righe.back());
    EXPECT_TRUE(ultimo["nome"].toString().isEmpty());
    EXPECT_EQ(ultimo["cognome"], "Rossi");
    // The collection's shared recordset was opened and sees the contacts.
    ASSERT_NE(RecordsetCollezione(colRubrica), nullptr);
    EXPECT_EQ(RecordsetCollezione(colRubrica)->RecordCount(), totale);
}

TEST_F(ImportRubrica, AFileThatIsNoAddressBookIsRefused) {
    crea(colRubrica);
    for (const QString& file :
         {Fixture + "intestazione_virgole.in", testenv::writeFile("vuoto.csv", "")}) {
        stato.clear();
        ImportaRubricaWin(file);
        ASSERT_NE(script->last("msgbox"), nullptr);
        EXPECT_EQ(script->last("msgbox")->Prompt, "File non valido!");
        EXPECT_EQ(script->last("msgbox")->Title, "Attenzione...");
        EXPECT_EQ(script->last("msgbox")->Style, vbCritical);
        EXPECT_TRUE(stato.empty());
        EXPECT_EQ(conta(colRubrica), 0);
    }
}

// A FIFO named as the address book would block its open for ever: refused at once, with why,
// both from the command and from the procedure.
TEST_F(ImportRubrica, AFileThatIsNoRegularFileIsRefusedAtOnce) {
    const QString fifo = testenv::root() + QStringLiteral("/rubrica.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    rispostaMsg = vbNo;
    fileScelto = fifo;
    ImportaRubricaComando(nullptr);
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "File non valido!\r\nnon è un file di testo ordinario (cartella, dispositivo o "
              "pipe)");
    ImportaRubricaWin(fifo);
    EXPECT_EQ(script->count("msgbox"), 3); // the instructions, then the two refusals
    EXPECT_EQ(conta(colRubrica), 1);       // the page's first record
}

// What was short or refused is summed up, and a note in the last column keeps its lines.
TEST_F(ImportRubrica, ShortAndRefusedFieldsAreToldWithTheirLines) {
    const QString file = testenv::writeFile(
        "rubrica.csv", "Nome;Cognome;Note\r\nAnna;Bi;prima\r\nseconda\r\nterza\r\nCarlo\r\n" +
                           QByteArray(300, 'n') + ";Rossi;x\r\n");
    crea(colRubrica);
    ImportaRubricaWin(file);
    const std::vector<int> righe = ids(colRubrica);
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(riga(colRubrica, righe[0])["note"], "prima\r\nseconda\r\nterza\r\nCarlo");
    EXPECT_EQ(riga(colRubrica, righe[1])["cognome"], "Rossi");
    EXPECT_EQ(stato[1], "Importazione terminata");
    ASSERT_EQ(script->count("msgbox"), 1);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Importati 2 record.\r\nValori rifiutati (lasciati al valore predefinito): 1\r\n"
              "\r\nRiga 6, colonna nome: valore rifiutato");
}

// A contact without separators runs to the end of the file: it is read in one pass, and the
// reading answers its caller every few lines, so a progress box and "Annulla" keep working.
TEST(LettoreRubricaLungo, ReadsInOnePassAndCanBeStopped) {
    QString corpo = QStringLiteral("Nome;Cognome;Note\r\n");
    for (int i = 0; i < 160000; ++i)
        corpo += QStringLiteral("riga di una nota senza separatori %1\r\n").arg(i);
    const QDateTime oggi(QDate(2001, 2, 3), QTime(0, 0));
    {
        RigheDaTesto righe(corpo);
        LettoreRubrica lettore(righe, oggi);
        ASSERT_TRUE(lettore.Intestazione());
        qint64 attese = 0;
        lettore.ImpostaAttesa([&] { return ++attese < 10; });
        RecordImport r;
        EXPECT_FALSE(lettore.Prossimo(r));
        EXPECT_TRUE(lettore.Interrotto());
        EXPECT_EQ(attese, 10);
        EXPECT_LT(righe.Numero(), 160001);
    }
    RigheDaTesto righe(corpo);
    LettoreRubrica lettore(righe, oggi);
    ASSERT_TRUE(lettore.Intestazione());
    qint64 attese = 0;
    lettore.ImpostaAttesa([&] { return ++attese > 0; });
    RecordImport r;
    ASSERT_TRUE(lettore.Prossimo(r));
    EXPECT_GE(attese, 160000 / 256);
    EXPECT_EQ(lettore.Riga(), 3); // the first line, left over, is dropped
    EXPECT_TRUE(r[0].second.toString().startsWith("riga di una nota senza separatori 1\r\n"));
    EXPECT_TRUE(lettore.Incompleto());
    EXPECT_FALSE(lettore.Prossimo(r));
    EXPECT_FALSE(lettore.Interrotto());
}

// "Annulla" works while one contact of 160,000 lines is read: the box is reached mid-file and
// nothing is kept.
TEST_F(ImportRubrica, AnnullaStopsTheReadingOfAnEndlessContact) {
    QByteArray corpo = "Nome;Cognome;Note\r\n";
    for (int i = 0; i < 160000; ++i)
        corpo += "riga di una nota senza separatori " + QByteArray::number(i) + "\r\n";
    const QString file = testenv::writeFile("infinita.csv", corpo);
    crea(colRubrica);
    int avanzamento = -1;
    QTimer annulla;
    annulla.setInterval(0);
    QObject::connect(&annulla, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QProgressDialog*>(w); box && !box->wasCanceled()) {
                avanzamento = box->value();
                box->cancel();
            }
    });
    annulla.start();
    ImportaRubricaWin(file);
    annulla.stop();
    EXPECT_GE(avanzamento, 0);
    EXPECT_LT(avanzamento, 500); // of 1000: stopped in the first half of the file
    EXPECT_EQ(conta(colRubrica), 0);
    EXPECT_EQ(stato[1], "Importazione annullata");
    EXPECT_EQ(script->count("msgbox"), 0);
}

TEST_F(ImportRubrica, CommandCreatesTheCollectionAndAsksUntilToldNotTo) {
    // Yes: the instructions come again; No: never again; then a file is imported.
    const struct {
        int risposta;
        QString file;
        int avvisi;
        int contatti;
    } passi[] = {
        {vbYes, QString(), 1, 1}, // the new page shows its first record
        {vbNo, QString(), 2, 1},
        {vbYes, Fixture + "base_crlf.in", 2, 3},
    };
    EXPECT_EQ(conta(colRubrica), -1);
    for (const auto& p : passi) {
        rispostaMsg = p.risposta;
        fileScelto = p.file;
        ImportaRubricaComando(nullptr);
        EXPECT_TRUE(f().TabVisible(colRubrica));
        EXPECT_EQ(script->count("msgbox"), p.avvisi);
        EXPECT_EQ(conta(colRubrica), p.contatti);
    }
    EXPECT_EQ(script->last("msgbox")->Title, "Operazioni preliminari...");
    EXPECT_EQ(script->last("msgbox")->Style, vbYesNo | vbQuestion);
    EXPECT_TRUE(script->last("msgbox")->Prompt.endsWith(
        "FINE\r\n\r\nVisualizzare ancora in futuro questo Avvertimento?"));
    EXPECT_EQ(LeggiImpostazione(ChiaveAvvisoRubrica), "True");
    EXPECT_EQ(script->last("file")->File.Title, "Scegli il File Rubrica da Importare");
}

} // namespace
