#include "exchange/importarecord.h"
#include "exchange/importarighe.h"
#include "platform/testo.h"
#include "support/testenv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct CasoRighe {
    const char* nome;
    QByteArray dati;
    QStringList righe;
};

// The in-memory and the streamed reader split every kind of line end alike.
TEST(RigheImport, FineRigaCrCrLfLf) {
    const CasoRighe casi[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"solo cr", "a\rb\r", {"a", "b"}},
        {"solo lf senza fine", "a\nb", {"a", "b"}},
        {"righe vuote in mezzo", "a\r\n\r\n\nb", {"a", "", "", "b"}},
        {"lf cr sono due fini", "a\n\rb", {"a", "", "b"}},
        {"vuoto", "", {}},
        {"solo una fine", "\r\n", {""}},
        {"utf-8 con bom",
         "\xEF\xBB\xBF"
         "caff\xC3\xA8\n",
         {QString::fromUtf8("caffè")}},
        {"windows-1252",
         "caff\xE8\r\x80 5",
         {QString::fromUtf8("caffè"), QString::fromUtf8("€ 5")}},
    };
    for (const CasoRighe& c : casi) {
        RigheDaTesto testo(testo::Decodifica(c.dati));
        const QString file = testenv::writeFile(QStringLiteral("righe.txt"), c.dati);
        RigheDaFile flusso(file);
        ASSERT_TRUE(flusso.Aperto());
        QStringList daFile, daTesto;
        QString r;
        while (flusso.Prossima(r))
            daFile << r;
        while (testo.Prossima(r))
            daTesto << r;
        EXPECT_EQ(daFile, c.righe) << c.nome;
        EXPECT_EQ(daTesto, c.righe) << c.nome;
        EXPECT_EQ(flusso.Letti(), flusso.Dimensione()) << c.nome;
    }
}

// A CR LF split across two read blocks is one line end, and long lines cross blocks whole.
TEST(RigheImport, FineRigaACavalloDeiBlocchi) {
    const QByteArray lunga(64 * 1024 - 1, 'x');
    const QByteArray dati = lunga + "\r\n" + QByteArray(200000, 'y') + "\rz";
    RigheDaFile flusso(testenv::writeFile(QStringLiteral("blocchi.txt"), dati));
    QStringList righe;
    QString r;
    while (flusso.Prossima(r))
        righe << r;
    ASSERT_EQ(righe.size(), 3);
    EXPECT_EQ(righe[0].size(), lunga.size());
    EXPECT_EQ(righe[1].size(), 200000);
    EXPECT_EQ(righe[2], QStringLiteral("z"));
}

// A line over the bound comes back empty and flagged, whether it ends in the block it began
// in or many blocks later; the lines around it, their numbers and the bytes read stay right.
TEST(RigheImport, RigaTroppoLungaSaltataPerIntero) {
    const struct {
        const char* nome;
        QByteArray lunga;
    } casi[] = {
        {"appena oltre il limite", QByteArray(1001, 'x')},
        {"su molti blocchi", QByteArray(300000, 'x')},
        {"cr in fondo al blocco, lf nel seguente", QByteArray(64 * 1024 - 8, 'x')},
    };
    for (const auto& c : casi) {
        const QByteArray dati = "prima\r\n" + c.lunga + "\r\n" + QByteArray(1000, 'y') + "\rfine";
        const QString file = testenv::writeFile(QStringLiteral("lunga.txt"), dati);
        RigheDaFile flusso(file, 1000);
        RigheDaTesto testo(QString::fromLatin1(dati), 1000);
        for (SorgenteRighe* s : std::initializer_list<SorgenteRighe*>{&flusso, &testo}) {
            QStringList righe;
            QList<qint64> numeri;
            QList<bool> lunghe;
            QString r;
            while (s->Prossima(r)) {
                righe << r;
                numeri << s->Numero();
                lunghe << s->TroppoLunga();
            }
            EXPECT_EQ(righe, QStringList({"prima", "", QString(1000, u'y'), "fine"})) << c.nome;
            EXPECT_EQ(numeri, QList<qint64>({1, 2, 3, 4})) << c.nome;
            EXPECT_EQ(lunghe, QList<bool>({false, true, false, false})) << c.nome;
        }
        EXPECT_EQ(flusso.Letti(), flusso.Dimensione()) << c.nome;
    }
}

// A writer that goes on, or cuts the file, while it is read: only what the file held when
// it was opened is read, a part-line left at the end by the change is not given as a line,
// and the change is told.
TEST(RigheImport, SoloCioCheIlFileContenevaAllApertura) {
    const char* cresce = "Il file è cresciuto";
    const char* taglio = "Il file è stato accorciato";
    const qint64 k = 64 * 1024;
    const struct {
        const char* nome;
        QByteArray dati;
        qint64 blocco;
        int primaDelCambio; // lines read before the file changes
        QByteArray aggiunta;
        qint64 taglia;      // the length it is cut to, or -1
        const char* righe;  // the lines given, separated by "|"
        const char* avviso; // how the report begins ("" for none)
        bool coda;          // whether it tells of a part-line left out
    } casi[] = {
        {"cresce prima della lettura", "a\r\nb\r\n", k, 0, "c\r\nd\r\n", -1, "a|b", cresce, false},
        {"cresce durante la lettura", "a\r\nb\r\nc\r\n", 2, 1, "x\r\n", -1, "a|b|c", cresce, false},
        {"cresce a metà di una riga", "a\r\nb", k, 0, "c\r\n", -1, "a", cresce, true},
        {"cresce dopo una riga intera", "a\r\nb", k, 0, "\r\nc", -1, "a|b", cresce, false},
        {"accorciato a metà", "riga1\r\nriga2\r\nriga3\r\n", 8, 1, "", 3, "riga1", taglio, true},
        {"svuotato", "riga1\r\nriga2\r\n", 7, 1, "", 0, "riga1", taglio, false},
        {"invariato, ultima riga senza fine", "a\r\nb", k, 0, "", -1, "a|b", "", false},
    };
    for (const auto& c : casi) {
        const QString file = testenv::writeFile(QStringLiteral("cresce.txt"), c.dati);
        RigheDaFile flusso(file, LunghezzaMassimaRiga, c.blocco);
        QStringList righe;
        QString r;
        for (int i = 0; i < c.primaDelCambio && flusso.Prossima(r); ++i)
            righe << r;
        if (c.taglia >= 0) {
            ASSERT_TRUE(QFile::resize(file, c.taglia)) << c.nome;
        } else if (!c.aggiunta.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::Append)) << c.nome;
            f.write(c.aggiunta);
        }
        while (flusso.Prossima(r))
            righe << r;
        const QStringList attese = QString::fromUtf8(c.righe).split(u'|');
        EXPECT_EQ(righe, attese) << c.nome;
        EXPECT_EQ(flusso.Dimensione(), c.dati.size()) << c.nome;
        const QString avviso = flusso.Avviso();
        EXPECT_TRUE(*c.avviso == 0 ? avviso.isEmpty()
                                   : avviso.startsWith(QString::fromUtf8(c.avviso)))
            << c.nome << ": " << avviso.toStdString();
        EXPECT_EQ(avviso.contains(QStringLiteral("incompleta")), c.coda) << c.nome;
        EXPECT_TRUE(avviso.isEmpty() ||
                    avviso.contains(QStringLiteral("righe lette: %1").arg(attese.size())))
            << c.nome << ": " << avviso.toStdString();
    }
}

// Only a regular file is read: a FIFO would block the open for ever, a folder or a device
// is no text; each is refused at once, with its reason.
TEST(RigheImport, SoloFileOrdinari) {
    const QString fifo = testenv::root() + QStringLiteral("/tubo.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(testenv::root() + QStringLiteral("/cartella.csv"));
    const struct {
        const char* nome;
        QString percorso;
        RigheDaFile::Apertura stato;
    } casi[] = {
        {"fifo senza scrittore", fifo, RigheDaFile::Apertura::NonUnFile},
        {"cartella", testenv::root() + QStringLiteral("/cartella.csv"),
         RigheDaFile::Apertura::NonUnFile},
        {"dispositivo", QStringLiteral("/dev/zero"), RigheDaFile::Apertura::NonUnFile},
        {"mancante", testenv::root() + QStringLiteral("/manca.txt"),
         RigheDaFile::Apertura::NonTrovato},
        {"file ordinario", testenv::writeFile(QStringLiteral("ok.txt"), "a\r\n"),
         RigheDaFile::Apertura::Aperto},
    };
    for (const auto& c : casi) {
        RigheDaFile flusso(c.percorso);
        EXPECT_EQ(flusso.Stato(), c.stato) << c.nome;
        QString r;
        EXPECT_EQ(flusso.Prossima(r), c.stato == RigheDaFile::Apertura::Aperto) << c.nome;
        EXPECT_EQ(flusso.Motivo().isEmpty(), c.stato == RigheDaFile::Apertura::Aperto) << c.nome;
    }
}

// The closing summary: counts of each kind, then the first few cases in line order, the
// reader's and the writer's merged.
TEST(RiepilogoImport, ContiEPrimiCasiInOrdineDiRiga) {
    Resoconto scrittore, lettore;
    scrittore.Annota({Scarto::ValoreRifiutato, 3, "titolo", {}});
    scrittore.Annota({Scarto::ValoreRifiutato, 9, "anno", {}});
    scrittore.Annota({Scarto::RecordScartato, 12, {}, {}});
    lettore.Annota({Scarto::ValoreMancante, 4, "durata", {}});
    lettore.Annota({Scarto::Saltato, 7, {}, "Riga 7: più lunga di 8 MB, non importata"});
    for (int riga = 20; riga < 30; ++riga)
        lettore.Annota({Scarto::ValoreMancante, riga, "note", {}});
    EXPECT_EQ(lettore.Primi().size(), Resoconto::Mostrati);
    scrittore.Unisci(lettore);
    EXPECT_EQ(scrittore.Conta(Scarto::ValoreMancante), 11);
    EXPECT_EQ(scrittore.Totale(), 15);
    EXPECT_EQ(scrittore.Riepilogo(40),
              "Importati 40 record.\r\n"
              "Valori rifiutati (lasciati al valore predefinito): 2\r\n"
              "Valori mancanti nella riga (lasciati al valore predefinito): 11\r\n"
              "Record non inseriti: 1\r\n"
              "Non importati: 1\r\n"
              "\r\n"
              "Riga 3, colonna titolo: valore rifiutato\r\n"
              "Riga 4, colonna durata: valore mancante\r\n"
              "Riga 7: più lunga di 8 MB, non importata\r\n"
              "Riga 9, colonna anno: valore rifiutato\r\n"
              "Riga 12: record non inserito\r\n"
              "... e altri 10");
    EXPECT_TRUE(Resoconto().Riepilogo(3).isEmpty());
}

} // namespace
