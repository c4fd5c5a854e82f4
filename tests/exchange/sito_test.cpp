// Each folder tests/fixtures/exchange/sito/<case> holds the pages a site export of three
// films must write. Setting VELMORA_UPDATE_GOLDEN=1 rewrites them from the current output.

#include "export_archivio.h"

#include "exchange/esportatori.h"
#include "exchange/sitohtml.h"

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

#include <cstring>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace esportazioni;

// Three films: markup in the values, two pictures with one file name in two folders, and
// a film without a picture.
void treFilm(Archivio& archivio) {
    const QString a = testenv::writeFile(QStringLiteral("foto/a/locandina.jpg"), "prima");
    const QString b = testenv::writeFile(QStringLiteral("foto/b/locandina.jpg"), "seconda");
    auto rs = archivio.tabella();
    const struct {
        const char* titolo;
        const char* regista;
        QString immagine;
        int genere;
    } film[] = {
        {"Uno & <due>", "Rossi \"il Grande\"", a, 1},
        {"Ciao", "Bianchi", b, 7},
        {"Tre", "Verdi", QString(), 99},
    };
    for (const auto& f : film) {
        rs->AddNew();
        rs->Fields(QStringLiteral("titolo")) = QString::fromUtf8(f.titolo);
        rs->Fields(QStringLiteral("regista")) = QString::fromUtf8(f.regista);
        rs->Fields(QStringLiteral("immagine")) = f.immagine;
        rs->Fields(QStringLiteral("genere")) = f.genere;
        rs->Fields(QStringLiteral("anno")) = 1999;
        rs->Update();
    }
}

struct Caso {
    const char* nome;
    AmbitoEsportazione ambito;
    bool pulsanti;
    const char* pagine; // the case whose record pages this one shares (its own: nullptr)
};

class SitoAtteso : public testing::TestWithParam<Caso> {
protected:
    LocaleItaliano m_locale;
};

TEST_P(SitoAtteso, PagineEsatte) {
    const Caso& c = GetParam();
    Archivio archivio(colFilm);
    treFilm(archivio);
    auto rs = c.ambito == AmbitoEsportazione::Ricerca ? archivio.ricerca() : archivio.tabella();
    rs->MoveLast();
    const QString cartella = testenv::root() + "/sito";
    QDir().mkpath(cartella);
    SitoHtml sito;
    sito.Ambito = c.ambito;
    sito.Indice = colFilm;
    sito.NomeCollezione = QStringLiteral("Film");
    sito.FileIndice = cartella + "/indice.html";
    sito.Pulsanti = c.pulsanti;
    QStringList chieste;
    sito.SovrascriviImmagine = [&](const QString& d) {
        chieste << QFileInfo(d).fileName();
        return false; // Cancel keeps the first picture
    };
    ASSERT_EQ(EsportaSitoHtml(sito, *rs), EsitoEsportazione::Ok);
    EXPECT_EQ(rs->AbsolutePosition(), 2) << "the set stays on the record it was on";
    EXPECT_EQ(chieste, QStringList{"locandina.jpg"});
    EXPECT_EQ(leggiFile(cartella + "/locandina.jpg"), "prima");

    const QString attesi = cartellaFixture() + "/sito/" + QString::fromLatin1(c.nome);
    const QStringList pagine = {"indice.html", "1.htm", "2.htm", "3.htm"};
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files, QDir::Name),
              (QStringList{"1.htm", "2.htm", "3.htm", "indice.html", "locandina.jpg"}));
    for (const QString& p : pagine) {
        const QByteArray dati = leggiFile(cartella + "/" + p);
        const QString atteso =
            c.pagine && p != QLatin1String("indice.html")
                ? cartellaFixture() + "/sito/" + QString::fromLatin1(c.pagine) + "/" + p
                : attesi + "/" + p;
        if (qEnvironmentVariableIntValue("VELMORA_UPDATE_GOLDEN")) {
            QDir().mkpath(QFileInfo(atteso).absolutePath());
            QFile f(atteso);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(dati);
        }
        EXPECT_EQ(dati.toStdString(), leggiFile(atteso).toStdString()) << c.nome << p.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, SitoAtteso,
    testing::Values(Caso{"collezione_pulsanti", AmbitoEsportazione::Collezione, true, nullptr},
                    Caso{"collezione_semplice", AmbitoEsportazione::Collezione, false, nullptr},
                    Caso{"ricerca", AmbitoEsportazione::Ricerca, true, "collezione_pulsanti"}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(Sito, ExistingPagesAreAskedAboutAndSkippedOnNo) {
    Archivio archivio(colFilm);
    treFilm(archivio);
    auto rs = archivio.tabella();
    SitoHtml sito;
    sito.Indice = colFilm;
    sito.NomeCollezione = QStringLiteral("Film");
    sito.FileIndice = testenv::root() + "/sito/indice.htm";
    QDir().mkpath(testenv::root() + "/sito");
    ASSERT_EQ(EsportaSitoHtml(sito, *rs), EsitoEsportazione::Ok);
    testenv::writeFile(QStringLiteral("sito/2.htm"), "vecchia");

    QStringList pagine, immagini;
    sito.SovrascriviPagina = [&](const QString& p) {
        pagine << QFileInfo(p).fileName();
        return !p.endsWith(QLatin1String("2.htm"));
    };
    sito.SovrascriviImmagine = [&](const QString& d) {
        immagini << QFileInfo(d).fileName();
        return true;
    };
    ASSERT_EQ(EsportaSitoHtml(sito, *rs), EsitoEsportazione::Ok);
    EXPECT_EQ(pagine, (QStringList{"1.htm", "2.htm", "3.htm"}));
    EXPECT_EQ(leggiFile(testenv::root() + "/sito/2.htm"), "vecchia");
    const QByteArray indice = leggiFile(sito.FileIndice);
    EXPECT_TRUE(indice.contains("#1<") && indice.contains("#3<"));
    EXPECT_FALSE(indice.contains("2.htm")) << "the skipped record has no row";
    EXPECT_EQ(immagini, QStringList{"locandina.jpg"}) << "record 2, the other picture, was skipped";
    EXPECT_EQ(leggiFile(testenv::root() + "/sito/locandina.jpg"), "prima");
    EXPECT_EQ(ElencoSito(testenv::root() + "/sito"),
              (QStringList{"1.htm", "3.htm", "indice.htm", "locandina.jpg"}))
        << "the page kept on No is no part of the site";
}

TEST(Sito, ItsListNamesTheFilesOfTheSiteAlone) {
    Archivio archivio(colFilm);
    treFilm(archivio);
    auto rs = archivio.tabella();
    const auto esporta = [&](const QString& cartella, dao::Recordset& set) {
        QDir().mkpath(cartella);
        SitoHtml sito;
        sito.Indice = colFilm;
        sito.FileIndice = cartella + "/indice.html";
        sito.SovrascriviPagina = [](const QString&) { return true; };
        sito.SovrascriviImmagine = [](const QString&) { return false; }; // keep what is there
        return EsportaSitoHtml(sito, set);
    };
    const QString sito = testenv::root() + "/sito";
    const QStringList tutto = {"1.htm", "2.htm", "3.htm", "indice.html", "locandina.jpg"};
    ASSERT_EQ(esporta(sito, *rs), EsitoEsportazione::Ok);
    EXPECT_EQ(ElencoSito(sito), tutto);
    EXPECT_EQ(QDir(sito).entryList(QDir::Files), tutto) << "the list itself is hidden";

    struct Riesportazione {
        const char* nome;
        QString cartella;
        QByteArray giaLi; // a picture of that name already in the folder
        bool vuoto;
        EsitoEsportazione esito;
        std::optional<QStringList> elenco;
    } casi[] = {
        // The picture an earlier export of the site wrote is still the site's when kept.
        {"the same site again, pictures kept", sito, {}, false, EsitoEsportazione::Ok, tutto},
        {"nothing to export leaves the site as it was",
         sito,
         {},
         true,
         EsitoEsportazione::NessunRecord,
         tutto},
        // The user's own file of a picture's name is kept and stays out of the site.
        {"the user's own picture of that name", testenv::root() + "/documenti", "mia", false,
         EsitoEsportazione::Ok, QStringList{"1.htm", "2.htm", "3.htm", "indice.html"}},
        // The site's picture, replaced since by another of the user's, is the user's now.
        {"the site's picture replaced since the export", sito, "un'altra", false,
         EsitoEsportazione::Ok, QStringList{"1.htm", "2.htm", "3.htm", "indice.html"}},
        // A folder where the index cannot be written: a half-written site lists nothing.
        {"index that cannot be written",
         sito,
         {},
         false,
         EsitoEsportazione::ErroreScrittura,
         std::nullopt},
        // A site written whole whose list cannot be: it is told, naming the list.
        {"list that cannot be written",
         sito,
         {},
         false,
         EsitoEsportazione::ErroreScritturaElencoSito,
         std::nullopt},
    };
    Archivio vuoto(colFilm);
    for (const Riesportazione& c : casi) {
        SCOPED_TRACE(c.nome);
        if (!c.giaLi.isEmpty())
            testenv::writeFile(c.cartella.mid(testenv::root().size() + 1) + "/locandina.jpg",
                               c.giaLi);
        auto set = c.vuoto ? vuoto.tabella() : archivio.tabella();
        // The place of the file that cannot be written is taken by a folder.
        const QString occupato = c.esito == EsitoEsportazione::ErroreScrittura
                                     ? c.cartella + "/indice.html"
                                 : c.esito == EsitoEsportazione::ErroreScritturaElencoSito
                                     ? c.cartella + "/" + NomeElencoSito
                                     : QString();
        if (QFileInfo(c.cartella + "/indice.html").isDir())
            QDir(c.cartella + "/indice.html").removeRecursively(); // left by an earlier case
        if (!occupato.isEmpty()) {
            QFile::remove(occupato);
            QDir().mkpath(occupato);
        }
        EXPECT_EQ(esporta(c.cartella, *set), c.esito);
        EXPECT_EQ(ElencoSito(c.cartella), c.elenco);
        if (!occupato.isEmpty()) {
            EXPECT_EQ(MessaggioEsportazione(c.esito, c.cartella + "/indice.html"),
                      "Impossibile scrivere il file " + occupato + ": esportazione non riuscita.");
        }
        if (c.esito == EsitoEsportazione::ErroreScritturaElencoSito) {
            EXPECT_TRUE(QFileInfo(c.cartella + "/indice.html").isFile())
                << "the rest of the site was written";
        }
        if (!c.giaLi.isEmpty()) {
            EXPECT_EQ(leggiFile(c.cartella + "/locandina.jpg"), c.giaLi);
        }
    }
}

// The list keeps each file's size and checksum as the export wrote it.
TEST(Sito, ItsListKeepsWhatEachFileWasWritten) {
    Archivio archivio(colFilm);
    treFilm(archivio);
    auto rs = archivio.tabella();
    const QString cartella = testenv::root() + "/sito";
    QDir().mkpath(cartella);
    SitoHtml sito;
    sito.Indice = colFilm;
    sito.FileIndice = cartella + "/indice.html";
    ASSERT_EQ(EsportaSitoHtml(sito, *rs), EsitoEsportazione::Ok);
    const std::optional<QList<VoceElencoSito>> voci = VociElencoSito(cartella);
    ASSERT_TRUE(voci);
    ASSERT_EQ(voci->size(), 5);
    for (const VoceElencoSito& v : *voci) {
        SCOPED_TRACE(v.Nome.toStdString());
        const QByteArray dati = leggiFile(cartella + "/" + v.Nome);
        EXPECT_EQ(v.Dimensione, dati.size());
        EXPECT_EQ(v.Impronta, QCryptographicHash::hash(dati, QCryptographicHash::Sha256));
    }
}

// The list of a site of a million files, each with as long a name as a file can have and a
// size of the most digits, is written and read back whole.
TEST(Sito, TheListOfAMillionFilesIsWrittenAndReadBack) {
    constexpr qint64 kFile = 1'000'000;
    // "foto-0000000-xxx...x.jpg": in name order as numbered.
    QString modello = QStringLiteral("foto-0000000-");
    modello += QString(MassimoNomeFileSito - modello.size() - 4, u'x') + QStringLiteral(".jpg");
    const auto voce = [&](qint64 i) {
        VoceElencoSito v;
        v.Nome = modello;
        for (qint64 n = i, c = 11; c >= 5; --c, n /= 10)
            v.Nome[c] = QChar(char16_t(u'0' + n % 10));
        v.Dimensione = std::numeric_limits<qint64>::max() - i;
        v.Impronta = QByteArray(32, 'h');
        std::memcpy(v.Impronta.data(), &i, sizeof i);
        return v;
    };
    const QString cartella = testenv::root() + "/sito";
    QDir().mkpath(cartella);
    {
        QList<VoceElencoSito> voci;
        voci.reserve(kFile);
        for (qint64 i = 0; i < kFile; ++i)
            voci << voce(i);
        ASSERT_EQ(voci.back().Nome.toUtf8().size(), MassimoNomeFileSito);
        ASSERT_TRUE(ScriviVociElencoSito(cartella, voci));
    }
    const std::optional<QList<VoceElencoSito>> letti = VociElencoSito(cartella);
    ASSERT_TRUE(letti);
    ASSERT_EQ(letti->size(), kFile);
    qint64 diversi = 0;
    for (qint64 i = 0; i < kFile; ++i) {
        const VoceElencoSito attesa = voce(i);
        const VoceElencoSito& letta = (*letti)[i];
        if (letta.Nome != attesa.Nome || letta.Dimensione != attesa.Dimensione ||
            letta.Impronta != attesa.Impronta) {
            if (diversi++ == 0)
                ADD_FAILURE() << "entry " << i << " read back as " << letta.Nome.toStdString();
        }
    }
    EXPECT_EQ(diversi, 0);
}

// A list within the bound of bytes whose lines are more than the largest site has files is
// no list of ours: short lines, so many that their entries alone could fill the memory.
TEST(Sito, AListOfMoreLinesThanTheLargestSiteIsNotRead) {
    testenv::writeFile("sito/" + NomeElencoSito,
                       "Velmora: file del sito esportato (2)\n" +
                           QByteArray("-\t-\ta\n").repeated(MassimoFileSito + 1));
    EXPECT_FALSE(VociElencoSito(testenv::root() + "/sito"));
}

// A list in the folder that is no regular file (a FIFO, a link to a device or to a file
// elsewhere) neither holds up the export nor gets written through: the export puts its own
// list in its place.
TEST(Sito, AnExportReplacesAListThatIsNoRegularFile) {
    Archivio archivio(colFilm);
    treFilm(archivio);
    const QString cartella = testenv::root() + "/sito";
    const QString elenco = cartella + "/" + NomeElencoSito;
    const QString altrove = testenv::writeFile(QStringLiteral("altrove.txt"), "dell'utente");
    const struct {
        const char* nome;
        std::function<bool()> prepara;
    } casi[] = {
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(elenco).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", elenco); }},
        {"a link to a file elsewhere", [&] { return QFile::link(altrove, elenco); }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(cartella).removeRecursively();
        QDir().mkpath(cartella);
        ASSERT_TRUE(c.prepara());
        auto rs = archivio.tabella();
        SitoHtml sito;
        sito.Indice = colFilm;
        sito.FileIndice = cartella + "/indice.html";
        sito.SovrascriviImmagine = [](const QString&) { return false; };
        ASSERT_EQ(EsportaSitoHtml(sito, *rs), EsitoEsportazione::Ok);
        EXPECT_FALSE(QFileInfo(elenco).isSymLink());
        EXPECT_EQ(ElencoSito(cartella),
                  (QStringList{"1.htm", "2.htm", "3.htm", "indice.html", "locandina.jpg"}));
        EXPECT_EQ(leggiFile(altrove), "dell'utente");
    }
}

// A picture whose file a writer cuts or lengthens while the export copies it: the user is
// told, and the copy is no part of the site. A cut one leaves no copy (and a picture it was
// to replace stays as it was); a lengthened one leaves what its file held when opened.
TEST(Sito, APictureChangedWhileCopiedIsToldAndNotListed) {
    const QByteArray foto = QByteArray(3 << 20, 'f');
    const struct {
        const char* nome;
        QByteArray giaLi; // the site's folder already holds a picture of that name
        qint64 taglia;    // the length the file is cut to at the first block, or -1
        QByteArray aggiunta;
        std::optional<QByteArray> resta; // what the folder then holds (nothing: no file)
        bool cambiata;
    } casi[] = {
        {"cut", {}, 1 << 20, {}, std::nullopt, true},
        {"lengthened", {}, -1, QByteArray(2 << 20, 'z'), foto, true},
        {"cut while it replaces a picture", "vecchia", 1 << 20, {}, QByteArray("vecchia"), true},
        {"lengthened while it replaces a picture", "vecchia", -1, QByteArray(2 << 20, 'z'), foto,
         true},
        {"left alone", "vecchia", -1, {}, foto, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString cartella = testenv::root() + "/sito";
        QDir(cartella).removeRecursively();
        QDir().mkpath(cartella);
        const QString sorgente = testenv::writeFile(QStringLiteral("foto/foto.png"), foto);
        if (!c.giaLi.isEmpty())
            testenv::writeFile(QStringLiteral("sito/foto.png"), c.giaLi);
        Archivio archivio(colFilm);
        {
            auto rs = archivio.tabella();
            rs->AddNew();
            rs->Fields(QStringLiteral("titolo")) = QStringLiteral("Film");
            rs->Fields(QStringLiteral("immagine")) = sorgente;
            rs->Update();
        }
        auto rs = archivio.tabella();
        SitoHtml sito;
        sito.Indice = colFilm;
        sito.FileIndice = cartella + "/indice.html";
        sito.SovrascriviImmagine = [](const QString&) { return true; };
        int blocchi = 0;
        sito.CopiaInCorso = [&](const QString& destinazione, qint64 copiati, qint64 totale) {
            EXPECT_EQ(destinazione, cartella + "/foto.png");
            EXPECT_EQ(totale, foto.size());
            EXPECT_LE(copiati, totale);
            if (++blocchi > 1)
                return;
            if (c.taglia >= 0) {
                ASSERT_TRUE(QFile::resize(sorgente, c.taglia));
            }
            QFile f(sorgente);
            if (!c.aggiunta.isEmpty() && f.open(QIODevice::Append))
                f.write(c.aggiunta);
        };
        QStringList nonDelSito, cambiate;
        ASSERT_EQ(EsportaSitoHtml(sito, *rs, &nonDelSito, &cambiate), EsitoEsportazione::Ok);
        EXPECT_GT(blocchi, 0);
        EXPECT_EQ(cambiate, c.cambiata ? QStringList{"foto.png"} : QStringList());
        EXPECT_TRUE(nonDelSito.isEmpty());
        EXPECT_EQ(ElencoSito(cartella)->contains("foto.png"), !c.cambiata);
        if (c.resta) {
            EXPECT_EQ(leggiFile(cartella + "/foto.png"), *c.resta);
        } else {
            EXPECT_FALSE(QFileInfo::exists(cartella + "/foto.png"));
        }
        EXPECT_TRUE(leggiFile(cartella + "/1.htm").contains("src=\"foto.png\""))
            << "the page names the picture all the same";
        EXPECT_EQ(QDir(cartella).entryList(QDir::Files | QDir::Hidden).filter("foto").size(),
                  c.resta ? 1 : 0)
            << "no partial copy is left beside it";
    }
}

TEST(Sito, NothingWrittenForAnEmptySet) {
    Archivio archivio(colFilm);
    auto rs = archivio.tabella();
    SitoHtml sito;
    sito.FileIndice = testenv::root() + "/vuoto/indice.htm";
    QDir().mkpath(testenv::root() + "/vuoto");
    EXPECT_EQ(EsportaSitoHtml(sito, *rs), EsitoEsportazione::NessunRecord);
    EXPECT_TRUE(QDir(testenv::root() + "/vuoto").isEmpty());
}

TEST(Sito, ButtonsFollowThePage) {
    struct Riga {
        const char* nome;
        qint32 k;
        bool precedente, successivo;
    } righe[] = {{"first", 1, false, true}, {"middle", 2, true, true}, {"last", 3, true, false}};
    for (const Riga& r : righe) {
        const QString f = ScriviPulsantiHtml(3, 1, r.k, false);
        EXPECT_EQ(f.contains(QStringLiteral("document.location='%1.htm'").arg(r.k - 1)),
                  r.precedente)
            << r.nome;
        EXPECT_EQ(f.contains(QStringLiteral("document.location='%1.htm'").arg(r.k + 1)),
                  r.successivo)
            << r.nome;
        EXPECT_TRUE(f.contains(QStringLiteral("Vai al Record n°"))) << r.nome;
        EXPECT_TRUE(f.startsWith(QStringLiteral("\r\n")) &&
                    f.endsWith(QStringLiteral("</form>\r\n")))
            << r.nome;
    }
    EXPECT_TRUE(
        ScriviPulsantiHtml(3, 1, 3, false).endsWith(QStringLiteral("size=\"5\">\r\n</form>\r\n")));
    const QString testa = ScriviPulsantiHtml(3, 1, 2, true);
    EXPECT_TRUE(testa.contains(QStringLiteral("\r\nminimo=1\r\nmassimo=3\r\n")));
    EXPECT_TRUE(testa.contains(QStringLiteral("if(t>=1 && t<=3 && t!=NaN)")));
}

TEST(Sito, AnIndexNamedLikeAPageWritesNothing) {
    struct Riga {
        const char* nome;
        const char* file;
        bool occupato;
    } righe[] = {
        {"first page", "1.htm", true},
        {"last page", "3.htm", true},
        {"upper case", "2.HTM", true},
        {"past the last page", "4.htm", false},
        {"leading zero", "01.htm", false},
        {"other extension", "1.html", false},
        {"a name of its own", "indice.htm", false},
        {"zero", "0.htm", false},
    };
    Archivio archivio(colFilm);
    treFilm(archivio);
    auto rs = archivio.tabella();
    for (const Riga& r : righe) {
        SCOPED_TRACE(r.nome);
        const QString cartella = testenv::root() + "/sito-" + QString::fromLatin1(r.nome);
        QDir().mkpath(cartella);
        EXPECT_EQ(IndiceComePagina(cartella + "/" + r.file, 3), r.occupato);
        SitoHtml sito;
        sito.Indice = colFilm;
        sito.FileIndice = cartella + "/" + r.file;
        const EsitoEsportazione esito = EsportaSitoHtml(sito, *rs);
        if (r.occupato) {
            EXPECT_EQ(esito, EsitoEsportazione::NomeIndiceOccupato);
            EXPECT_TRUE(QDir(cartella).isEmpty());
        } else {
            EXPECT_EQ(esito, EsitoEsportazione::Ok);
            EXPECT_TRUE(leggiFile(sito.FileIndice).contains("<a href=\"1.htm\">"));
            EXPECT_TRUE(leggiFile(cartella + "/1.htm").contains("Uno &amp; &lt;due&gt;"));
        }
    }
}

} // namespace

// Both HTML exports name a picture by an address; blanks, "#", "%", "?", "&" and accented
// letters in its name must still lead a browser to the file.
TEST(HtmlImmagini, PicturesWithBlanksAndHashStillNameTheirFile) {
    const QStringList nomi = {"a #1.jpg", "50% sconto?.jpg", "città & mare.jpg"};
    // The src attributes of a page, as a browser reads them.
    const auto indirizzi = [](const QByteArray& pagina) {
        QStringList out;
        qsizetype da = 0;
        while ((da = pagina.indexOf("src=\"", da)) >= 0) {
            da += 5;
            const qsizetype a = pagina.indexOf('"', da);
            out << QString::fromUtf8(pagina.mid(da, a - da)).replace("&amp;", "&");
        }
        return out;
    };
    Archivio archivio(colFilm);
    auto rs = archivio.tabella();
    QStringList percorsi;
    for (const QString& nome : nomi) {
        percorsi << testenv::writeFile("foto/" + nome, "immagine");
        rs->AddNew();
        rs->Fields(QStringLiteral("titolo")) = nome;
        rs->Fields(QStringLiteral("immagine")) = percorsi.back();
        rs->Update();
    }
    rs->MoveFirst();

    // The single-file export: file addresses of the stored paths, and a declared charset.
    const QByteArray html = DescrizioneFormato(FormatoEsportazione::Html)
                                .Contenuto(AmbitoEsportazione::Collezione, *rs, colFilm, {});
    EXPECT_TRUE(html.startsWith("<meta charset=\"utf-8\">\r\n"));
    const QStringList singolo = indirizzi(html);
    ASSERT_EQ(singolo.size(), nomi.size());
    for (qsizetype i = 0; i < nomi.size(); ++i) {
        SCOPED_TRACE(nomi[i].toStdString());
        const QUrl url(singolo[i], QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << singolo[i].toStdString();
        EXPECT_TRUE(url.fragment().isEmpty() && url.query().isEmpty());
        EXPECT_EQ(url.toLocalFile(), percorsi[i]);
        EXPECT_TRUE(html.contains("alt=\"" + percorsi[i].toUtf8().replace("&", "&amp;") + "\""))
            << "the alternative text is the path as stored";
    }

    // The site: addresses relative to the pages, naming the copies beside them.
    const QString cartella = testenv::root() + "/sito_immagini";
    QDir().mkpath(cartella);
    SitoHtml sito;
    sito.Indice = colFilm;
    sito.NomeCollezione = QStringLiteral("Film");
    sito.FileIndice = cartella + "/indice.html";
    ASSERT_EQ(EsportaSitoHtml(sito, *rs), EsitoEsportazione::Ok);
    const QUrl base = QUrl::fromLocalFile(cartella + "/1.htm");
    for (qsizetype i = 0; i < nomi.size(); ++i) {
        SCOPED_TRACE(nomi[i].toStdString());
        const QByteArray pagina = leggiFile(cartella + QStringLiteral("/%1.htm").arg(i + 1));
        const QStringList src = indirizzi(pagina);
        ASSERT_EQ(src.size(), 1);
        const QUrl url(src[0], QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << src[0].toStdString();
        const QString file = base.resolved(url).toLocalFile();
        EXPECT_EQ(file, cartella + "/" + nomi[i]);
        EXPECT_EQ(leggiFile(file), "immagine");
    }
}
