// What an MP3 file gives its song row, and the import of files into the songs collection.

#include "entry/profilo.h"
#include "music/mp3import.h"
#include "music/mp3prova.h"

#include <QDate>
#include <QDir>

#include <stdexcept>

namespace {

using namespace mp3prova;

const Frame v2Completo = {{"TIT2", "Titolo v2"},
                          {"TPE1", "Artista v2"},
                          {"TALB", "Album v2"},
                          {"TYER", "2001"},
                          {"TCON", "(17)"}};
// The trailing blanks imitate the padding of fixed-width fields and must be gone from the row's
// values.
const V1 v1Completo = {"Titolo v1   ", "Artista v1  ", "Album v1 ", "1999", "", 0, 13};
const V1 v1SoloArtista = {"", "Qualcuno", "Disco", "ABCD", "", 0, 32};
const V1 v1SenzaAnno = {"Brano", "Voce", "", "", "", 0, 17};

// A null v2 or v1 means the file is written without that tag. The expected year and genre are
// texts here, since ValoriCanzone returns them before any conversion to the column's number.
struct CasoCanzone {
    const char* nome;
    const Frame* v2;
    const V1* v1;
    bool nomeDaFile;
    QString titolo, artista, album, anno, genere;
};

// Must stay above casiCanzone: both are filled at start-up in order of definition, and the table
// copies this string.
const QString annoOggi = QString::number(QDate::currentDate().year());

// Where both tags exist the V1 values win, so genre 13 gives 0 although the V2 tag says 17, which
// alone gives 1. An artist without a title is dropped: title and artist both become the file name,
// while the album stays. An empty year becomes the current one, but ABCD passes through unchanged.
const CasoCanzone casiCanzone[] = {
    {"nessunTag", nullptr, nullptr, false, "Canzone", "Canzone", "", annoOggi, "7"},
    {"soloV1BlanchiTolti", nullptr, &v1Completo, false, "Titolo v1", "Artista v1", "Album v1",
     "1999", "0"},
    {"soloV2TconNumero", &v2Completo, nullptr, false, "Titolo v2", "Artista v2", "Album v2", "2001",
     "1"},
    {"entrambiVinceV1", &v2Completo, &v1Completo, false, "Titolo v1", "Artista v1", "Album v1",
     "1999", "0"},
    {"nomeDalFile", nullptr, &v1Completo, true, "Canzone", "Canzone", "Album v1", "1999", "0"},
    {"artistaSenzaTitolo", nullptr, &v1SoloArtista, false, "Canzone", "Canzone", "Disco", "ABCD",
     "7"},
    {"annoVuoto", nullptr, &v1SenzaAnno, false, "Brano", "Voce", "", annoOggi, "1"},
};

class Canzone : public testing::TestWithParam<CasoCanzone> {};

TEST_P(Canzone, ValuesOfTheRow) {
    const CasoCanzone& c = GetParam();
    // The base name is fixed because the cases without a usable title expect exactly "Canzone" as
    // title and artist.
    const QString p = testenv::root() + "/Canzone.mp3";
    ASSERT_TRUE(Crea(p, 40, c.v2, c.v1));
    id3::TagMp3 t;
    t.Filename = p;
    ASSERT_EQ(t.Read(), id3::Esito::Ok);
    const CanzoneMp3 r = ValoriCanzone(t, p, c.nomeDaFile, QDate::currentDate().year());
    EXPECT_EQ(r.titolo.toStdString(), c.titolo.toStdString());
    EXPECT_EQ(r.artista.toStdString(), c.artista.toStdString());
    EXPECT_EQ(r.album.toStdString(), c.album.toStdString());
    EXPECT_EQ(r.anno.toStdString(), c.anno.toStdString());
    EXPECT_EQ(r.genere.toStdString(), c.genere.toStdString());
    EXPECT_EQ(r.filemp3, p);
    // 40 frames of 1152 samples at 44100 Hz last about 1.04 seconds, stored as 1.
    EXPECT_EQ(r.durata, 1);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Mp3, Canzone, testing::ValuesIn(casiCanzone),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST(Mp3, NoteLinesAndNamesFromFiles) {
    const QString p = testenv::root() + "/n.mp3";
    ASSERT_TRUE(Crea(p, 10, nullptr, nullptr, 0x08)); // copyright bit only
    id3::TagMp3 t;
    t.Filename = p;
    ASSERT_EQ(t.Read(), id3::Esito::Ok);
    EXPECT_EQ(NotaFlussoMp3(t), "BitRate: 128 Kbps.\r\nFrequenza: 44100 Hz.\r\nVersione Mpg: 1\r\n"
                                "Layer: 3\r\nCopyright: Sì\r\nOriginale: No");
    // A file without audio frames has no stream values at all.
    ASSERT_TRUE(Scrivi(p, "non audio"));
    // The same object reads the rewritten file, so a second Read must also clear the stream values
    // left by the first; otherwise the note below would not be empty.
    ASSERT_EQ(t.Read(), id3::Esito::Ok);
    EXPECT_EQ(NotaFlussoMp3(t), "");

    // The name loses its last four characters, wherever the dot is: Brano.ogg3 keeps its dot, and
    // abc, being shorter than four, stays whole.
    EXPECT_EQ(NomeBranoDaFile("/m/x/Brano.mp3"), "Brano");
    EXPECT_EQ(NomeBranoDaFile("/m/Brano.ogg3"), "Brano.");
    EXPECT_EQ(NomeBranoDaFile("/m/abc"), "abc");
}

// A 2.4 genre frame of several values: its first name is the genre, not the list run
// together; genre numbers before it are read as before.
TEST(Mp3, AGenreFrameOfSeveralValuesGivesItsFirstName) {
    // The first byte of each body is the text encoding, and zero bytes separate the values, hence
    // the explicit lengths. The literals are split because a \0 directly followed by 17 would be
    // read as one octal escape. In the second case the name Pop wins over the 5 before it; with
    // numbers only, the first one, 17, decides.
    const struct {
        const char* nome;
        QByteArray corpo;
        QString genere;
    } casi[] = {
        {"nomePoiNumero",
         QByteArray("\0Rock\0"
                    "17",
                    8),
         "1"},
        {"numeroPoiNome",
         QByteArray("\0"
                    "5\0Pop",
                    6),
         "0"},
        {"soloNumeri",
         QByteArray("\0"
                    "17\0"
                    "13",
                    6),
         "1"},
    };
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/generi.mp3";
        ASSERT_TRUE(Scrivi(p, TagGrezzo(FrameGrezzo("TCON", c.corpo), 4) + Flusso(10))) << c.nome;
        id3::TagMp3 t;
        t.Filename = p;
        ASSERT_EQ(t.Read(), id3::Esito::Ok) << c.nome;
        EXPECT_EQ(ValoriCanzone(t, p, false, 2026).genere, c.genere) << c.nome;
    }
}

TEST(Mp3, YearDurationAndScanSummary) {
    // Reading stops at the first character that is not a digit, so 19a9 gives 19 and ABCD gives 0.
    // Only a number beyond the 16-bit range, such as 99999, gives no value at all.
    EXPECT_EQ(AnnoCanzone("1999 "), std::optional<qint16>(1999));
    EXPECT_EQ(AnnoCanzone("0042"), std::optional<qint16>(42));
    EXPECT_EQ(AnnoCanzone("19a9"), std::optional<qint16>(19));
    EXPECT_EQ(AnnoCanzone("ABCD"), std::optional<qint16>(0));
    EXPECT_EQ(AnnoCanzone("99999"), std::nullopt);

    const std::pair<const char*, int> durate[] = {{"3:45", 225}, {"0:00", 0}, {"1:03:45", 3825}};
    for (const auto& [testo, secondi] : durate)
        EXPECT_EQ(getSeconds(testo), secondi) << testo;
    // 9:06:08 is 32768 seconds, one more than a signed 16-bit number holds. 25:00 would be only
    // 1500 seconds and is refused all the same.
    for (const char* errato : {"abc", "", "25:00", "9:06:08"})
        EXPECT_THROW(getSeconds(errato), std::invalid_argument) << errato;

    // The dots between the thousands come from the default locale, so it is fixed here and set
    // back to the system's at the end for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // The folder count is the subfolders plus the starting folder: 2 gives 3, and 0 gives 1 below.
    // The size is beyond 32 bits on purpose.
    EXPECT_EQ(TestoRicercaMp3(3, 2, "/m/", 5'000'000'123LL),
              "3 File trovati in 3 Directory\r\nDimensione dei file trovati in /m/ = "
              "5.000.000.123 Bytes");
    EXPECT_EQ(TestoRicercaMp3(0, 0, "/v/", 0),
              "0 File trovati in 1 Directory\r\nDimensione dei file trovati in /v/ = 0 Bytes");
    QLocale::setDefault(QLocale::system());
}

class Importazione : public Profilo {};

TEST_F(Importazione, RowsTakeTheFixedValuesAndTheShownSongStays) {
    crea(colCanzoni);
    aggiungi(colCanzoni, {{"titolo", "Prima"}});
    const int secondo = aggiungi(colCanzoni, {{"titolo", "Seconda"}});
    auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(colCanzoni));
    // Leaves the second song as the current one; the import adds its rows to the same collection
    // and must not move this position.
    rs->MoveLast();
    ImpostaRecordsetCollezione(colCanzoni, std::move(rs));

    const QString a = testenv::root() + "/a.mp3";
    const QString b = testenv::root() + "/b.mp3";
    ASSERT_TRUE(Crea(a, 40, &v2Completo));
    ASSERT_TRUE(Crea(b, 40));
    {
        // The block ends the import object's life before the checks, so they see what Concludi
        // kept and nothing still pending.
        ImportazioneMp3 imp(false);
        EXPECT_EQ(imp.AggiungiMP3(a), EsitoMp3::Inserito);
        EXPECT_EQ(imp.AggiungiMP3(b), EsitoMp3::Inserito);
        EXPECT_EQ(imp.AggiungiMP3(a), EsitoMp3::Inserito); // twice listed, twice stored
        imp.Concludi();
    }
    EXPECT_EQ(RecordsetCollezione(colCanzoni)->Fields("id").Value().toInt(), secondo);

    const std::vector<int> tutti = ids(colCanzoni);
    ASSERT_EQ(tutti.size(), 5u);
    // The ids come in order of insertion, so after the two songs added by hand index 2 is the
    // first import of a.
    const QVariantMap r = riga(colCanzoni, tutti[2]);
    EXPECT_EQ(r["titolo"].toString(), "Titolo v2");
    EXPECT_EQ(r["artista"].toString(), "Artista v2");
    EXPECT_EQ(r["album"].toString(), "Album v2");
    EXPECT_EQ(r["anno"].toInt(), 2001);
    EXPECT_EQ(r["genere"].toInt(), 1);
    // Rating and medium do not come from the file: they are fixed values given to each imported
    // song.
    EXPECT_EQ(r["giudizio"].toInt(), 6);
    EXPECT_EQ(r["supporto"].toString(), "MP");
    EXPECT_EQ(r["durata"].toInt(), 1);
    EXPECT_EQ(r["filemp3"].toString(), a);
    EXPECT_TRUE(r["autore"].toString().isEmpty());
    EXPECT_EQ(r["data_inserimento"].toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_TRUE(r["note"].toString().startsWith("BitRate: 128 Kbps.\r\n"));
    // The file b has no tag, so its title is the file name and its genre the fallback 7.
    EXPECT_EQ(riga(colCanzoni, tutti[3])["titolo"].toString(), "b");
    EXPECT_EQ(riga(colCanzoni, tutti[3])["genere"].toInt(), 7);
}

// A path longer than the file column: no row at all (a song that lost its file is no use).
TEST_F(Importazione, APathLongerThanTheColumnStoresNothing) {
    crea(colCanzoni);
    // Two folders of 120 characters make the path long while each single name stays within the
    // usual limit of 255. The parts after the root add up to 252 characters, so the assertion
    // below checks that the root supplies the rest.
    const QString cartella = testenv::root() + "/" + QString(120, 'a') + "/" + QString(120, 'b');
    ASSERT_TRUE(QDir().mkpath(cartella));
    const QString lungo = cartella + "/brano.mp3";
    ASSERT_GT(lungo.size(), 255);
    ASSERT_TRUE(Crea(lungo, 10));
    const QString corto = testenv::root() + "/corto.mp3";
    ASSERT_TRUE(Crea(corto, 10));
    {
        ImportazioneMp3 imp(false);
        EXPECT_EQ(imp.AggiungiMP3(lungo), EsitoMp3::PercorsoTroppoLungo);
        // A refused path does not spoil the batch: the next file goes in and is kept by the same
        // Concludi.
        EXPECT_EQ(imp.AggiungiMP3(corto), EsitoMp3::Inserito);
        imp.Concludi();
    }
    const std::vector<int> tutti = ids(colCanzoni);
    ASSERT_EQ(tutti.size(), 1u);
    EXPECT_EQ(riga(colCanzoni, tutti[0])["filemp3"].toString(), corto);
}

// A file whose tag nests chapters twenty thousand deep imports as a file without a tag, told
// as a row without the tag it could not read.
TEST_F(Importazione, ATagThatNestsChaptersImportsAsNoTag) {
    crea(colCanzoni);
    const QString p = testenv::root() + "/Capitoli.mp3";
    ASSERT_TRUE(Scrivi(p, TagGrezzo(Annidati(20000, true)) + Flusso(40)));
    {
        ImportazioneMp3 imp(false);
        EXPECT_EQ(imp.AggiungiMP3(p), EsitoMp3::InseritoInParte);
        imp.Concludi();
    }
    const std::vector<int> tutti = ids(colCanzoni);
    ASSERT_EQ(tutti.size(), 1u);
    const QVariantMap r = riga(colCanzoni, tutti[0]);
    EXPECT_EQ(r["titolo"].toString(), "Capitoli");
    // The audio behind the unreadable tag is still found, so the duration is that of the 40
    // frames.
    EXPECT_EQ(r["durata"].toInt(), 1);
}

// Tags that cost TagLib far more than their size import with what lies within the reader's
// bounds: the costly frame is not in the row, the title after it and the duration are, and
// the import says the row is without part of its tag (APE items are never imported).
TEST_F(Importazione, CostlyTagsImportWithWhatIsWithinTheBounds) {
    crea(colCanzoni);
    // In the first three the title comes from the tag, so the missing artist stays empty instead
    // of taking the file name. The APE file counts as having no tag: title and artist are both its
    // name, and the result is a plain Inserito.
    const struct {
        const char* nome;
        QByteArray file;
        QString titolo, artista;
        EsitoMp3 esito;
    } casi[] = {
        {"Valori", TagValoriSeparati(2 << 20) + Flusso(100), "Titolo", "",
         EsitoMp3::InseritoInParte},
        {"Genere", TagGenereRipetuto(300 << 10) + Flusso(100), "Titolo", "",
         EsitoMp3::InseritoInParte},
        {"Testo", TagTestoLungo(4 << 20) + Flusso(100), "Titolo", "", EsitoMp3::InseritoInParte},
        {"Ape", Flusso(100) + TagApe(100000), "Ape", "Ape", EsitoMp3::Inserito},
    };
    {
        ImportazioneMp3 imp(false);
        for (const auto& c : casi) {
            const QString p = testenv::root() + "/" + c.nome + ".mp3";
            ASSERT_TRUE(Scrivi(p, c.file)) << c.nome;
            EXPECT_EQ(imp.AggiungiMP3(p), c.esito) << c.nome;
        }
        imp.Concludi();
    }
    const std::vector<int> tutti = ids(colCanzoni);
    // Checked with an assertion because the loop below pairs row i with case i.
    ASSERT_EQ(tutti.size(), std::size(casi));
    for (size_t i = 0; i < tutti.size(); ++i) {
        const auto& c = casi[i];
        const QVariantMap r = riga(colCanzoni, tutti[i]);
        EXPECT_EQ(r["titolo"].toString(), c.titolo) << c.nome;
        EXPECT_EQ(r["artista"].toString(), c.artista) << c.nome;
        EXPECT_EQ(r["album"].toString(), "") << c.nome;
        EXPECT_EQ(r["genere"].toInt(), 7) << c.nome;
        // 100 frames last about 2.6 seconds, and the fraction is cut off, not rounded.
        EXPECT_EQ(r["durata"].toInt(), 2) << c.nome;
        EXPECT_TRUE(r["note"].toString().startsWith("BitRate: 128 Kbps.\r\n")) << c.nome;
    }
}

// Files of no audio the reader can find (a large one of zeros, with no disk, among them) are
// stored by their name, each told as no readable MP3; a file of audio is not.
TEST_F(Importazione, AFileWithoutAudioIsStoredByItsNameAndTold) {
    crea(colCanzoni);
    const struct {
        const char* nome;
        qint64 byte; // the file's size: what `inizio` does not fill is a hole of zeros
        QByteArray inizio;
        EsitoMp3 esito;
        int durata;
    } casi[] = {
        {"Zeri", qint64{300} << 20, {}, EsitoMp3::InseritoSenzaAudio, 0},
        {"Testo", 5, "testo", EsitoMp3::InseritoSenzaAudio, 0},
        {"Audio", 40 * ByteFrame, Flusso(40), EsitoMp3::Inserito, 1},
    };
    {
        ImportazioneMp3 imp(false);
        for (const auto& c : casi) {
            const QString p = testenv::root() + "/" + c.nome + ".mp3";
            QFile f(p);
            // Growing the file with resize gives the 300 MiB case its size without writing the
            // zeros. For the text the size equals what was written, so nothing changes.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.inizio) == c.inizio.size() &&
                        f.resize(c.byte))
                << c.nome;
            // Closed before the import so that everything written has left the buffer when the
            // reader opens the path.
            f.close();
            EXPECT_EQ(imp.AggiungiMP3(p), c.esito) << c.nome;
        }
        imp.Concludi();
    }
    const std::vector<int> tutti = ids(colCanzoni);
    ASSERT_EQ(tutti.size(), std::size(casi));
    for (size_t i = 0; i < tutti.size(); ++i) {
        const QVariantMap r = riga(colCanzoni, tutti[i]);
        EXPECT_EQ(r["titolo"].toString(), casi[i].nome);
        EXPECT_EQ(r["durata"].toInt(), casi[i].durata) << casi[i].nome;
        // A row has a note exactly when it has a duration, since both come from the audio frames.
        EXPECT_EQ(r["note"].toString().isEmpty(), casi[i].durata == 0) << casi[i].nome;
    }
}

TEST_F(Importazione, OpensTheSongsRecordsetWhenClosedAndRollsBackAnUnfinishedBatch) {
    crea(colCanzoni);
    const QString a = testenv::root() + "/a.mp3";
    ASSERT_TRUE(Crea(a, 10));
    {
        ImportazioneMp3 imp(false);
        EXPECT_EQ(imp.AggiungiMP3(a), EsitoMp3::Inserito);
        imp.Concludi();
        // No recordset was opened in this test, so the import must have opened one itself and left
        // it in place with the new row counted.
        ASSERT_NE(RecordsetCollezione(colCanzoni), nullptr);
        EXPECT_EQ(RecordsetCollezione(colCanzoni)->RecordCount(), 1);
    }
    {
        ImportazioneMp3 imp(false);
        EXPECT_EQ(imp.AggiungiMP3(a), EsitoMp3::Inserito); // never concluded
    }
    // Inserito is provisional until Concludi: the second object reported it too, but was destroyed
    // without concluding, so only the first batch's row remains.
    EXPECT_EQ(ids(colCanzoni).size(), 1u);
}

} // namespace
