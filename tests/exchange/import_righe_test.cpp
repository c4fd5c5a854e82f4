#include "exchange/importarighe.h"
#include "platform/testo.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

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

TEST(RigheImport, FileMancante) {
    RigheDaFile flusso(testenv::root() + QStringLiteral("/manca.txt"));
    QString r;
    EXPECT_FALSE(flusso.Aperto());
    EXPECT_FALSE(flusso.Prossima(r));
}

TEST(RigheImport, DividiRigaEsatta) {
    const struct {
        const char* nome;
        QString riga;
        QChar sep;
        QStringList valori;
    } casi[] = {
        {"vuota: nessun valore", "", u';', {}},
        {"n separatori danno n+1 valori", ";a;;", u';', {"", "a", "", ""}},
        {"virgolette non proteggono", "\"a;b\"", u';', {"\"a", "b\""}},
        {"nessuno spazio tolto", " a \t b ", u'\t', {" a ", " b "}},
    };
    for (const auto& c : casi)
        EXPECT_EQ(DividiRiga(c.riga, c.sep), c.valori) << c.nome;
}

} // namespace
