#include "import_profilo.h"

#include "core/impostazioni.h"
#include "entry/conversioni.h"
#include "exchange/ui/importazioni.h"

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
