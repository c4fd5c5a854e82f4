// The tag editor: what it shows for each kind of tag, what SALVA writes, stepping through a
// folder or the related-records list, and the command-line start.

#include "entry/profilo.h"
#include "music/mp3import.h"
#include "music/mp3prova.h"
#include "music/mp3tag.h"
#include "music/ui/finestremusica.h"
#include "music/ui/formmp3playlist.h"
#include "music/ui/frmedittag.h"
#include "platform/dialogs.h"
#include "platform/id3_p.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace {

using namespace mp3prova;

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to the caller.
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct CasoVista {
    const char* nome;
    // Left empty, it stands for no ID3v2 tag at all: the test then passes a null pointer instead
    // of an empty list.
    Frame v2;
    std::optional<V1> v1;
    // title, artist, album, year, track, comment, genre item, encoder, copyright, original
    // artist
    std::array<const char*, 10> atteso;
};

// Where both tags have a text the block's wins, and the frame fills in where the block is empty:
// the second case shows title "Dal frame" but artist "Artista". A genre may come as a number, 13
// for Pop or "(17)" for Rock, while a name must match the list's own case, so "rock" shows as
// none.
const CasoVista casiVista[] = {
    {"v1TagliaMaIlCommentoTieneIBlanchi",
     {},
     V1{"Titolo   ", "Artista ", "Album", "1999", "Nota   ", 5, 13},
     {"Titolo", "Artista", "Album", "1999", "5", "Nota   ", "Pop", "", "No", ""}},
    {"entrambiTitoloVuotoDalFrame",
     {{"TIT2", "Dal frame"},
      {"TPE1", "Altro"},
      {"TENC", "Lame"},
      {"TOPE", "Orig"},
      {"TCOP", "(C) 2001"}},
     V1{"", "Artista", "", "", "", 0, 255},
     {"Dal frame", "Artista", "", "", "", "", "[nessuno]", "Lame", "(C) 2001", "Orig"}},
    {"entrambiVinceIlTitoloV1",
     {{"TIT2", "Dal frame"}},
     V1{"Uno", "", "", "", "", 0, 17},
     {"Uno", "", "", "", "", "", "Rock", "", "No", ""}},
    {"soloV2TracciaComeScritta",
     {{"TIT2", "T"}, {"TRCK", "3/12"}, {"TCON", "(17)"}, {"TYER", "2001"}},
     std::nullopt,
     {"T", "", "", "2001", "3/12", "", "Rock", "", "No", ""}},
    {"genereConAltreMaiuscole",
     {{"TCON", "rock"}},
     std::nullopt,
     {"", "", "", "", "", "", "[nessuno]", "", "No", ""}},
    {"nessunTag", {}, std::nullopt, {"", "", "", "", "", "", "[nessuno]", "", "No", ""}},
};

class Vista : public testing::TestWithParam<CasoVista> {};

TEST_P(Vista, BoxesShowTheTags) {
    const CasoVista& c = GetParam();
    const QString p = testenv::root() + "/v.mp3";
    ASSERT_TRUE(Crea(p, 40, c.v2.empty() ? nullptr : &c.v2, c.v1 ? &*c.v1 : nullptr));
    frmEditTAG w;
    // Setting the file name is what loads the file: no other call comes before the boxes are read.
    w.txtFileName->setText(p);
    // Same order as atteso in CasoVista; the two are compared by position.
    const QStringList visto = {w.txtTitolo->text(),       w.txtArtista->text(),
                               w.txtAlbum->text(),        w.txtAnno->text(),
                               w.txtTraccia->text(),      w.txtCommento->text(),
                               w.cboGenre->currentText(), w.txtCodificatore->text(),
                               w.txtCopyright->text(),    w.txtArtistaOrig->text()};
    QStringList atteso;
    for (const char* a : c.atteso)
        atteso << QString::fromUtf8(a);
    // Joined into one string so that a failure prints all ten boxes at once, not just the first
    // that differs.
    EXPECT_EQ(visto.join('|').toStdString(), atteso.join('|').toStdString());
    // The length comes from the 40 audio frames, so it is the same for every case, with or without
    // tags.
    EXPECT_EQ(w.txtDurata->text(), "00:01");
    EXPECT_EQ(w.txtOriginale->text(), "No");
    EXPECT_TRUE(w.txtTitolo->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Editor, Vista, testing::ValuesIn(casiVista),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST(Editor, DurationsAndGenreList) {
    EXPECT_EQ(DurataTag(0), "00:00");
    EXPECT_EQ(DurataTag(215), "03:35");
    // Minutes do not roll over into hours: 7230 is 120 * 60 + 30.
    EXPECT_EQ(DurataTag(7230), "120:30");
    frmEditTAG w;
    // With 127 entries the last index is 126. "[nessuno]" is the one selected before a file is
    // loaded.
    EXPECT_EQ(w.cboGenre->count(), 127);
    EXPECT_EQ(w.cboGenre->currentText(), "[nessuno]");
    EXPECT_EQ(w.cboGenre->itemText(1), "A capella");
    EXPECT_EQ(w.cboGenre->itemText(126), "Vocal");
    // Typing stops at the box's length; a longer text put there is shown whole, and stays
    // editable up to its own length.
    QTest::keyClicks(w.txtAnno, "123456");
    EXPECT_EQ(w.txtAnno->text(), "1234");
    w.txtTraccia->setText("3/12");
    EXPECT_EQ(w.txtTraccia->text(), "3/12");
    QTest::keyClick(w.txtTraccia, Qt::Key_End);
    QTest::keyClick(w.txtTraccia, Qt::Key_Backspace);
    // Backspace has left "3/1". The 5 brings the text back to the four characters it was loaded
    // with, and the 6 is refused.
    QTest::keyClicks(w.txtTraccia, "56");
    EXPECT_EQ(w.txtTraccia->text(), "3/15");
    // The texts have no ID3v1 width: what the block cannot hold goes to the ID3v2 tag.
    QTest::keyClicks(w.txtTitolo, QString(40, 'x'));
    EXPECT_EQ(w.txtTitolo->text(), QString(40, 'x'));
}

TEST(Editor, SaveWritesAnId3v1TagBesideTheId3v2Tag) {
    const QString p = testenv::root() + "/s.mp3";
    const Frame v2 = {{"TIT2", "Titolo"}, {"TRCK", "3/12"}};
    ASSERT_TRUE(Crea(p, 20, &v2));
    frmEditTAG w;
    w.txtFileName->setText(p);
    // Text set from code counts as an edit just as typing does: the save below writes it to both
    // tags.
    w.txtAlbum->setText("Nuovo album");
    w.cboGenre->setCurrentText("Blues");
    w.cmdSalva->click();
    // Whatever happens to the tags, the audio between them must come out byte for byte the same.
    EXPECT_EQ(Audio(leggi(p)), Flusso(20));
    id3::TagMp3 t;
    t.Filename = p;
    t.Read();
    // 3 means that both tags are there. The file was created with frames alone, so the block is
    // the save's doing.
    EXPECT_EQ(t.HaveTag(), 3);
    EXPECT_EQ(t.Song, "Titolo");
    EXPECT_EQ(t.Album, "Nuovo album");
    EXPECT_EQ(t.Genre, "Blues");
    EXPECT_EQ(t.Track, 0); // "3/12" was not edited: the track stays as read
    QStringList frame;
    // Text frames are numbered from 1, hence the inclusive upper bound.
    for (int i = 1; i <= t.TextFrameNum(); ++i)
        frame << t.TextFrameName(i) + "=" + t.TextFrame(i);
    // Frames already in the tag keep their place and new ones follow them. The genre is written by
    // name, not as a number in brackets.
    EXPECT_EQ(frame.join('|'), "TIT2=Titolo|TRCK=3/12|TALB=Nuovo album|TCON=Blues");
}

// The boxes of an editor.
QStringList Caselle(const frmEditTAG& w) {
    return {w.txtTitolo->text(),       w.txtArtista->text(),     w.txtAlbum->text(),
            w.txtAnno->text(),         w.txtTraccia->text(),     w.txtCommento->text(),
            w.cboGenre->currentText(), w.txtCopyright->text(),   w.txtOriginale->text(),
            w.txtCodificatore->text(), w.txtArtistaOrig->text(), w.txtDurata->text()};
}

// The boxes of an editor opened on the file.
QStringList Caselle(const QString& p) {
    // A new editor each time, so the boxes show what is on disk and not what an earlier window
    // still remembers.
    frmEditTAG w;
    w.txtFileName->setText(p);
    return Caselle(w);
}

// SALVA with nothing edited: what the editor shows afterwards, and what the import takes,
// is what it showed before, though the ID3v1 block holds only a cut, Windows-1252 copy.
TEST(Editor, ASaveWithNothingEditedChangesNothingShown) {
    const QString lungo = QString::fromUtf8("Un artista dal nome più lungo di trenta caratteri");
    const struct {
        const char* nome;
        Frame v2;
    } casi[] = {
        {"testoGiapponese",
         {{"TIT2", QString::fromUtf8("東京の夜")},
          {"TPE1", lungo},
          {"TALB", "Città"},
          {"TYER", "2003"},
          {"TRCK", "3/12"},
          {"TCON", "(17)"}}},
        {"soloLatino", {{"TIT2", "Titolo"}, {"TPE1", "Artista"}, {"TCON", "Jazz"}}},
    };
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/invariato.mp3";
        ASSERT_TRUE(Crea(p, 40, &c.v2, nullptr, 0x0C)) << c.nome;
        const QStringList prima = Caselle(p);
        const QByteArray byte = leggi(p);
        {
            frmEditTAG w;
            w.txtFileName->setText(p);
            w.cmdSalva->click();
        }
        EXPECT_EQ(leggi(p).left(byte.size()), byte) << c.nome; // only a block appended
        id3::TagMp3 t;
        t.Filename = p;
        ASSERT_EQ(t.Read(), id3::Esito::Ok) << c.nome;
        ASSERT_EQ(t.HaveTag(), 3) << c.nome; // the block was written beside the frames
        EXPECT_EQ(Caselle(p), prima) << c.nome;
        // The import has its own way from tag to song, so it is checked against the same texts the
        // editor showed.
        const CanzoneMp3 r = ValoriCanzone(t, p, false, 2026);
        EXPECT_EQ(r.titolo, prima[0]) << c.nome;
        EXPECT_EQ(r.artista, prima[1]) << c.nome;
        EXPECT_EQ(r.album, prima[2]) << c.nome;
    }
    // Flags of the stream in Italian.
    const QString p = testenv::root() + "/invariato.mp3";
    EXPECT_EQ(Caselle(p).mid(7, 2), (QStringList{"Sì", "Sì"}));
}

// Types as a keyboard does, one character at a time, whatever the script.
void Digita(QLineEdit* e, const QString& testo) {
    for (const QChar c : testo) {
        // Key code 0 with the character as the event's text: a line edit inserts that text, so
        // Cyrillic or Japanese goes in like Latin, through the same length limits as real typing.
        // The event is sent straight to the box, which therefore needs no focus.
        QKeyEvent tasto(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &tasto);
    }
}

void Cancella(QLineEdit* e, int quanti) {
    // Puts the cursor behind the last character, so that the backspaces shorten the text from its
    // end wherever the cursor was.
    QTest::keyClick(e, Qt::Key_End);
    for (int i = 0; i < quanti; ++i)
        QTest::keyClick(e, Qt::Key_Backspace);
}

void Sostituisci(QLineEdit* e, const QString& testo) {
    // The first character typed replaces the selection. With an empty testo nothing is typed and
    // the old text stays, so clearing a box takes Cancella.
    e->selectAll();
    Digita(e, testo);
}

// 43 characters, and 49 in the next text, both past the 30 an ID3v1 field holds. The cases cut
// them to 34 and 39, so the first 30 stay the same: the block's copy looks unchanged after the
// edit, and the shorter text has to come from the frame.
const QString sinfonia = "Sinfonia n. 9 in re minore op. 125 - Corale";
const QString orchestra = "Orchestra Sinfonica Nazionale della RAI di Torino";

// What a tagger writes beside long frames: the block with their texts cut.
V1 Tagliato(const QString& titolo, const QString& artista, quint8 traccia = 0) {
    // 30 is the width of the title and artist fields in the block. Genre 255 names no genre, and
    // track 0 means none.
    return {titolo.left(30), artista.left(30), "", "", "", traccia, 255};
}

struct CasoModifica {
    const char* nome;
    Frame v2;
    std::optional<V1> v1;
    std::function<void(frmEditTAG&)> modifica; // what the user does
    // An empty text is expected when 0 is typed over a "3/12" frame, and "0" when the track of a
    // file with no frames is cleared.
    std::optional<QString> traccia;            // the track shown afterwards, when not as typed
    // Checked on the raw byte, because the editor shows "[nessuno]" for 0x82 as well as for 255.
    std::optional<quint8> genere;              // the block's genre byte afterwards
};

const CasoModifica casiModifica[] = {
    {"titoloAccorciatoAllaFine",
     {{"TIT2", sinfonia}, {"TPE1", "Wiener Philharmoniker"}},
     Tagliato(sinfonia, "Wiener Philharmoniker"),
     [](frmEditTAG& w) { Cancella(w.txtTitolo, 9); },
     std::nullopt,
     std::nullopt},
    {"artistaAccorciatoAllaFine",
     {{"TIT2", "Inno"}, {"TPE1", orchestra}},
     Tagliato("Inno", orchestra),
     [](frmEditTAG& w) { Cancella(w.txtArtista, 10); },
     std::nullopt,
     std::nullopt},
    {"digitaDopoAverCancellato",
     {{"TIT2", sinfonia}},
     Tagliato(sinfonia, ""),
     [](frmEditTAG& w) {
         // Leaves 34 characters, "Sinfonia n. 9 in re minore op. 125". The 17 typed next make 51,
         // more than the 43 loaded, so the title box must not stop at the length of the text it
         // was given.
         Cancella(w.txtTitolo, 9);
         Digita(w.txtTitolo, " (Corale), finale");
         ASSERT_EQ(w.txtTitolo->text(), "Sinfonia n. 9 in re minore op. 125 (Corale), finale");
     },
     std::nullopt,
     std::nullopt},
    {"cirillicoSoloV2",
     {{"TIT2", QString::fromUtf8("Привет")}},
     std::nullopt,
     [](frmEditTAG& w) { Sostituisci(w.txtTitolo, QString::fromUtf8("Победа")); },
     std::nullopt,
     std::nullopt},
    {"titoloLungoSoloV1",
     {},
     V1{"Breve", "Artista", "Album", "1999", "", 2, 13},
     [](frmEditTAG& w) {
         // 42 characters, too long for the block, and the comment below has letters Windows-1252
         // lacks. This file starts without frames, so the save has to create the ID3v2 tag to keep
         // either whole.
         Sostituisci(w.txtTitolo, "Una canzone dal titolo davvero lunghissimo");
         Sostituisci(w.txtCommento, QString::fromUtf8("Registrata a Zürich, 東京 e Roma"));
     },
     std::nullopt,
     std::nullopt},
    {"tracciaZero",
     {{"TIT2", "Brano"}, {"TRCK", "3/12"}},
     Tagliato("Brano", "", 3),
     [](frmEditTAG& w) { Sostituisci(w.txtTraccia, "0"); },
     QString(),
     std::nullopt},
    {"tracciaConIlTotale",
     {{"TIT2", "Brano"}, {"TRCK", "3/12"}},
     Tagliato("Brano", "", 3),
     [](frmEditTAG& w) {
         // "3/12" becomes "3/1" and then "3/15". The total after the slash has no room in the
         // block's one-byte track, so it comes back from the frame.
         Cancella(w.txtTraccia, 1);
         Digita(w.txtTraccia, "5");
     },
     std::nullopt,
     std::nullopt},
    {"tracciaSvuotata",
     {},
     V1{"Brano", "", "", "", "", 5, 13},
     [](frmEditTAG& w) { Cancella(w.txtTraccia, 1); },
     QString("0"),
     std::nullopt},
    {"nessunGenereSuUnByteSenzaNome",
     {},
     V1{"Brano", "", "", "", "", 0, 0x82},
     [](frmEditTAG& w) {
         // Down and back up: "[nessuno]", already shown, chosen by the user.
         QTest::keyClick(w.cboGenre, Qt::Key_Down);
         // The two keys end where they began, yet they count as a choice, and the byte goes from
         // 0x82 to 255. A save with the list untouched keeps 0x82, as
         // SaveKeepsAnUnnamedGenreByteAndAnOwnId3v1Text checks.
         QTest::keyClick(w.cboGenre, Qt::Key_Up);
     },
     std::nullopt,
     255},
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// CasoModifica. Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoModifica& c, std::ostream* os) {
    *os << c.nome;
}

class Modifica : public testing::TestWithParam<CasoModifica> {};

// What the user saved is what the editor shows when it opens the file again, and what the
// MP3 import takes from it; the audio is untouched and nothing is reported.
TEST_P(Modifica, TheSavedEditIsWhatTheEditorAndTheImportShow) {
    const CasoModifica& c = GetParam();
    dialogs::ScriptGuard script;
    const QString p = testenv::root() + "/modifica.mp3";
    ASSERT_TRUE(Crea(p, 20, c.v2.empty() ? nullptr : &c.v2, c.v1 ? &*c.v1 : nullptr));
    QStringList atteso;
    {
        frmEditTAG w;
        w.txtFileName->setText(p);
        c.modifica(w);
        // Taken after the edit and before the save, so the expected boxes are what the user saw
        // when pressing SALVA. The first seven run from title to genre.
        atteso = Caselle(w).mid(0, 7);
        w.cmdSalva->click();
    }
    EXPECT_EQ(script->count("msgbox"), 0);
    const QByteArray dopo = leggi(p);
    EXPECT_EQ(Audio(dopo), Flusso(20));
    // Position 4 is the track, the one box that may come back different from what was typed.
    if (c.traccia)
        atteso[4] = *c.traccia;
    EXPECT_EQ(Caselle(p).mid(0, 7).join('|').toStdString(), atteso.join('|').toStdString());
    if (c.genere) {
        // The ID3v1 block is the last 128 bytes of the file and the genre is its last byte, so
        // back() reads it.
        EXPECT_EQ(static_cast<quint8>(dopo.back()), *c.genere);
    }

    id3::TagMp3 t;
    t.Filename = p;
    ASSERT_EQ(t.Read(), id3::Esito::Ok);
    const CanzoneMp3 r = ValoriCanzone(t, p, false, 2026);
    EXPECT_EQ(r.titolo, atteso[0]);
    EXPECT_EQ(r.artista, atteso[1]);
    EXPECT_EQ(r.album, atteso[2]);
}

INSTANTIATE_TEST_SUITE_P(Editor, Modifica, testing::ValuesIn(casiModifica),
                         [](const auto& i) { return std::string(i.param.nome); });

// An edit of one field leaves the others as the file held them, in both tags: the frames'
// whole texts and the block's cut of them, byte for byte.
TEST(Editor, FieldsNotEditedKeepTheirBytesInBothTags) {
    const QString p = testenv::root() + "/intatto.mp3";
    const Frame v2 = {{"TIT2", sinfonia}, {"TPE1", orchestra}, {"TENC", "Lame"}};
    const V1 v1 = Tagliato(sinfonia, orchestra);
    ASSERT_TRUE(Crea(p, 20, &v2, &v1));
    const QByteArray prima = leggi(p);
    // The frames start after the tag's 10-byte header. The first run of ten zero bytes beyond it
    // is taken as the start of the padding, so frame is the length of the existing frames alone.
    const qsizetype frame = prima.indexOf(QByteArray(10, '\0'), 10) - 10;
    {
        frmEditTAG w;
        w.txtFileName->setText(p);
        Digita(w.txtAlbum, "Nuovo");
        w.cmdSalva->click();
    }
    const QByteArray dopo = leggi(p);
    // The new album frame takes its room from the padding and the block is overwritten in place,
    // so the file keeps its size.
    EXPECT_EQ(dopo.size(), prima.size());
    EXPECT_EQ(dopo.mid(10, frame), prima.mid(10, frame)); // the new album frame comes after
    const QByteArray blocco = dopo.right(128);
    // 63 bytes are the 3 of "TAG", 30 of title and 30 of artist; the album field starts right
    // after them.
    EXPECT_EQ(blocco.left(63), prima.right(128).left(63));
    EXPECT_EQ(blocco.mid(63, 5), "Nuovo");
    EXPECT_EQ(Caselle(p).mid(0, 3), (QStringList{sinfonia, orchestra, "Nuovo"}));
}

// A track that is no number is said and left as it was; the other edits are saved.
TEST(Editor, ATrackThatIsNoNumberIsSaidAndLeftAsItWas) {
    dialogs::ScriptGuard script;
    const QString p = testenv::root() + "/traccia.mp3";
    const V1 v1{"Brano", "", "", "", "", 5, 13};
    ASSERT_TRUE(Crea(p, 5, nullptr, &v1));
    frmEditTAG w;
    w.txtFileName->setText(p);
    Sostituisci(w.txtTraccia, "ab");
    Digita(w.txtAlbum, "Disco");
    // The message does not stop the save: the album typed above still reaches the file.
    w.cmdSalva->click();
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "La traccia \"ab\" non è un numero: la traccia non è stata cambiata.");
    // Album, year and track as a second editor reads them from disk. The first one, still open, is
    // not asked.
    EXPECT_EQ(Caselle(p).mid(2, 3), (QStringList{"Disco", "", "5"}));
}

// Frames the read left out (past its bounds) are not shown and keep their bytes through a
// save of other fields, also when a new track number cuts the block's comment, whose frame
// was not shown; a field the user edits replaces its frames, shown or not.
TEST(Editor, FramesLeftOutByTheReadKeepTheirBytesThroughASave) {
    // Long enough for the read to pass over the three frames built from it. The artist's frame
    // comes after them in the tag, so the read must step past them and go on.
    const QByteArray lungo(id3::TestoFrameMassimo, 'c');
    const QByteArray titolo = FrameGrezzo("TIT2", CorpoTesto(lungo));
    const QByteArray copyright = FrameGrezzo("TCOP", CorpoTesto(lungo));
    const QByteArray commento = FrameGrezzo("COMM", CorpoCommento("", lungo));
    const QByteArray tag =
        TagGrezzo(titolo + copyright + commento + FrameGrezzo("TPE1", CorpoTesto("Artista")));
    // The comment fills all 30 characters. In ID3v1 a track number takes the last two bytes of
    // that field, so typing track 5 leaves 28 of the n's.
    const V1 v1{"", "Artista", "", "", QString(30, 'n'), 0, 255};
    const struct {
        const char* nome;
        std::function<void(frmEditTAG&)> modifica;
        // Frames that must still be in the file byte for byte; any of the three not listed here
        // must be gone.
        QByteArrayList intatti;
        QString frame; // "ID=text" of the frames read after the save
    } casi[] = {
        {"artista",
         [](frmEditTAG& w) { Sostituisci(w.txtArtista, "Nuovo"); },
         {titolo, copyright, commento},
         "TPE1=Nuovo"},
        {"tracciaTagliaIlCommento",
         [](frmEditTAG& w) { Digita(w.txtTraccia, "5"); },
         {titolo, copyright, commento},
         "TPE1=Artista|TRCK=5"},
        {"titolo",
         [](frmEditTAG& w) { Digita(w.txtTitolo, "Nuovo titolo"); },
         {copyright, commento},
         "TIT2=Nuovo titolo|TPE1=Artista"},
    };
    for (const auto& c : casi) {
        const QString p = testenv::root() + "/tralasciati.mp3";
        // Written anew for each case, since the save of the one before has changed the file.
        ASSERT_TRUE(Scrivi(p, tag + Flusso(20) + BloccoV1(v1))) << c.nome;
        {
            frmEditTAG w;
            w.txtFileName->setText(p);
            // The title box is empty although the file holds a TIT2 frame: an unread frame looks
            // like a missing one, and a save must not take that for a cleared title.
            EXPECT_EQ(Caselle(w).mid(0, 8),
                      (QStringList{"", "Artista", "", "", "", QString(30, 'n'), "[nessuno]", "No"}))
                << c.nome;
            c.modifica(w);
            w.cmdSalva->click();
        }
        const QByteArray dopo = leggi(p);
        EXPECT_EQ(Audio(dopo), Flusso(20)) << c.nome;
        // Compared both ways: in the "titolo" case the old title frame has to disappear, or the
        // file would carry two titles.
        for (const QByteArray& frame : {titolo, copyright, commento})
            EXPECT_EQ(dopo.contains(frame), c.intatti.contains(frame)) << c.nome;
        id3::TagMp3 t;
        t.Filename = p;
        ASSERT_EQ(t.Read(), id3::Esito::Ok) << c.nome;
        QStringList frame;
        for (int i = 1; i <= t.TextFrameNum(); ++i)
            frame << t.TextFrameName(i) + "=" + t.TextFrame(i);
        EXPECT_EQ(frame.join('|'), c.frame) << c.nome;
    }
}

// A genre byte the editor's list does not name shows as none and is kept by a save; a
// differing ID3v1 text still wins over the frames.
TEST(Editor, SaveKeepsAnUnnamedGenreByteAndAnOwnId3v1Text) {
    const QString p = testenv::root() + "/genere.mp3";
    const Frame v2 = {{"TIT2", "Dal frame"}};
    const V1 v1{"Mio titolo", "", "", "", "", 0, 0x82};
    ASSERT_TRUE(Crea(p, 20, &v2, &v1));
    frmEditTAG w;
    w.txtFileName->setText(p);
    EXPECT_EQ(w.cboGenre->currentText(), "[nessuno]");
    EXPECT_EQ(w.txtTitolo->text(), "Mio titolo");
    w.cmdSalva->click();
    EXPECT_EQ(static_cast<quint8>(leggi(p).back()), 0x82);
    // The same window saves a second time. Now the genre is a real choice, so the byte kept by the
    // first save is replaced by 0, the ID3v1 number of Blues.
    w.cboGenre->setCurrentText("Blues");
    w.cmdSalva->click();
    EXPECT_EQ(static_cast<quint8>(leggi(p).back()), 0);
}

TEST(Editor, MissingFileDisablesTheBoxesAndSaveWritesNothing) {
    dialogs::ScriptGuard script;
    const QString p = testenv::root() + "/a.mp3";
    ASSERT_TRUE(Crea(p, 5));
    frmEditTAG w;
    w.txtFileName->setText(p);
    // The editor has just shown a.mp3. The save below must not fall back on that file now that the
    // name points to nothing.
    w.txtFileName->setText(testenv::root() + "/manca.mp3");
    EXPECT_EQ(w.txtTitolo->text(), "File non trovato!");
    EXPECT_EQ(w.txtArtista->text(), "File non trovato!");
    EXPECT_FALSE(w.txtAlbum->isEnabled());
    EXPECT_FALSE(w.cboGenre->isEnabled());
    EXPECT_TRUE(w.cmdSalva->isEnabled());
    w.cmdSalva->click();
    // Five bare audio frames and no 128-byte block behind them: a.mp3 was not written.
    EXPECT_EQ(leggi(p).size(), 5 * ByteFrame);
    EXPECT_EQ(script->count("msgbox"), 0);

    // A file that went away after it was shown: the failure names it.
    w.txtFileName->setText(p);
    QFile::remove(p);
    w.cmdSalva->click();
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_EQ(script->last("msgbox")->Prompt, "Impossibile salvare il tag nel file:\r\n" + p);
}

// Fixture for starts from the command line. The windows it opens belong to the test, which deletes
// them itself or leaves the last one to TearDown.
class RigaComando : public testing::Test {
protected:
    void SetUp() override {
        cartella = testenv::root() + "/cd";
        // A folder whose name ends in .mp3. With the hidden file and x.txt it must be left out, so
        // of everything in "cd" three files count.
        QDir().mkpath(cartella + "/d.mp3");
        // Created out of order and in mixed case, so that a.mp3, B.MP3, c.mp3 can only come from a
        // sort by name that ignores case.
        for (const char* f : {"c.mp3", "a.mp3", "B.MP3", ".nascosto.mp3"})
            ASSERT_TRUE(Crea(cartella + "/" + f, 5));
        testenv::writeFile("cd/x.txt", "x");
        QDir().mkpath(testenv::root() + "/vuota");
        QDir().mkpath(testenv::root() + "/una");
        ASSERT_TRUE(Crea(testenv::root() + "/una/sola.mp3", 5));
    }
    // Deleting null does nothing, so this also suits tests that opened no window or deleted
    // theirs.
    void TearDown() override { delete w.data(); }

    dialogs::ScriptGuard script;
    QString cartella;
    // Turns null by itself when the window is deleted, which keeps TearDown from deleting it
    // twice.
    QPointer<frmEditTAG> w;
};

TEST_F(RigaComando, AFolderOfThreeStepsThroughItsFilesByName) {
    // The slash at the end must not be doubled in the paths built from it, as the txtFileName
    // checks below show.
    w = ApriEditorTagDaRigaComando(cartella + "/");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->File1->isEnabled());
    EXPECT_EQ(w->File1->count(), 3);
    EXPECT_EQ(w->txtFileName->text(), cartella + "/a.mp3");
    EXPECT_EQ(w->VScroll->minimum(), 0);
    // In a folder the scroll bar counts from 0, so three files give 0 to 2. In the related-records
    // list it counts from 1.
    EXPECT_EQ(w->VScroll->maximum(), 2);
    EXPECT_EQ(w->Tooltip.ToolText(w->VScroll), "Scorre i file trovati nella directory corrente");
    w->VScroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->txtFileName->text(), cartella + "/B.MP3");
    w->VScroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step more than there are files: the bar stays at its maximum and the editor on c.mp3.
    // The step back from 0 below does the same at the other end.
    w->VScroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->txtFileName->text(), cartella + "/c.mp3");
    EXPECT_EQ(w->File1->currentRow(), 2);
    w->VScroll->setValue(0);
    w->VScroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(w->txtFileName->text(), cartella + "/a.mp3");
}

TEST_F(RigaComando, FileOpenFoldersOfNoneAndOneAndWhatOpensNothing) {
    w = ApriEditorTagDaRigaComando(cartella + "/c.mp3");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->VScroll->isEnabled());
    EXPECT_FALSE(w->File1->isEnabled());
    EXPECT_EQ(w->txtFileName->text(), cartella + "/c.mp3");
    // Closes this window before w is pointed at the next; otherwise nothing would delete it.
    delete w.data();

    w = ApriEditorTagDaRigaComando(testenv::root() + "/una");
    ASSERT_NE(w, nullptr);
    // A folder with one file behaves like a file given by name: there is nothing to step through.
    EXPECT_FALSE(w->VScroll->isEnabled());
    EXPECT_EQ(w->txtFileName->text(), testenv::root() + "/una/sola.mp3");
    delete w.data();

    // One answer for each "OPEN" start below: a folder, then a cancelled browser.
    script->folderAnswers = {testenv::root() + "/una", ""};
    w = ApriEditorTagDaRigaComando("OPEN");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(script->last("folder")->Title,
              "Scegli la cartella contenente i File Mp3 da editare...");
    delete w.data();
    EXPECT_EQ(ApriEditorTagDaRigaComando("OPEN"), nullptr); // browser cancelled

    EXPECT_EQ(ApriEditorTagDaRigaComando(testenv::root() + "/vuota"), nullptr);
    ASSERT_NE(script->last("msgbox"), nullptr);
    EXPECT_EQ(script->last("msgbox")->Prompt,
              "Nessun file MP3 trovato nella cartella specificata!");
    const int messaggi = script->count("msgbox");
    // The word is taken in capitals alone, and quotes around a path are not stripped. Both starts
    // open nothing, say nothing and ask for no folder, as the two counts after them confirm.
    EXPECT_EQ(ApriEditorTagDaRigaComando("open"), nullptr);
    EXPECT_EQ(ApriEditorTagDaRigaComando("\"" + cartella + "/c.mp3\""), nullptr);
    EXPECT_EQ(script->count("msgbox"), messaggi);
    EXPECT_EQ(script->count("folder"), 2);
}

TEST_F(RigaComando, TheProgramStartedOnAFileRunsAsTheEditorAlone) {
    const QString programma = testenv::builtProgramFolder() + "/velmora";
    QProcess editor;
    editor.start(programma, {cartella + "/c.mp3"});
    ASSERT_TRUE(editor.waitForStarted(testenv::kAttesa));
    // False means the program was still running after 1.5 seconds. Had it refused the file, it
    // would have ended by itself like the starts in the loop below.
    EXPECT_FALSE(editor.waitForFinished(1500)); // the editor window keeps it running
    editor.kill();
    editor.waitForFinished(testenv::kAttesa);

    for (const QStringList& argomenti :
         {QStringList{"open"}, QStringList{testenv::root() + "/manca.mp3"}}) {
        QProcess nulla;
        nulla.start(programma, argomenti);
        ASSERT_TRUE(nulla.waitForFinished(testenv::kAttesa)) << argomenti.join(' ').toStdString();
        // Checked along with the exit code, because the code means nothing after a crash.
        EXPECT_EQ(nulla.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(nulla.exitCode(), 0);
    }
}

class ListaBrani : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        InstallaFinestreMusica();
        for (const char* f : {"uno.mp3", "due.mp3", "tre.mp3"})
            ASSERT_TRUE(Crea(testenv::root() + "/" + f, 5));
    }
    void TearDown() override {
        // The hooks are static and the tests' lambdas hold references to their local variables, so
        // none may stay behind.
        FormMP3Playlist::MostraModale = nullptr;
        frmEditTAG::MostraModale = nullptr;
        Profilo::TearDown();
    }
};

TEST_F(ListaBrani, TheRelatedRecordsListIsSteppedRowByRow) {
    DatiSimili dati;
    dati.colonne = {"artista", "album", "titolo", "durata", "filemp3"};
    for (const char* f : {"uno", "due", "tre"})
        dati.righe.push_back(
            {"A", "B", f, "1", testenv::root() + "/" + QString::fromUtf8(f) + ".mp3"});
    dati.frame = 0;
    QStringList visti;
    frmEditTAG::MostraModale = [&](frmEditTAG& e) {
        visti << e.txtFileName->text();
        // The stepper counts rows from 1 and starts on the row selected in the list. Row 2 is
        // "due", the first step reaches "tre", and the second finds no further row, so "tre" is
        // noted twice.
        EXPECT_EQ(e.VScroll->minimum(), 1);
        EXPECT_EQ(e.VScroll->maximum(), 3);
        e.VScroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        visti << e.txtFileName->text();
        e.VScroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        visti << e.txtFileName->text();
        // The list's selection follows the editor. Column 2 is titolo.
        EXPECT_EQ(FormMP3Playlist::Caricato()->LV1->currentItem()->text(2), "tre");
    };
    FormMP3Playlist::MostraModale = [](FormMP3Playlist& lista) {
        EXPECT_TRUE(lista.cmdTagID3->isEnabled());
        lista.LV1->setCurrentItem(lista.LV1->topLevelItem(1));
        lista.cmdTagID3_Click();
    };
    FormMP3Playlist::MostraDatiSimili(dati);
    const QString r = testenv::root();
    EXPECT_EQ(visti, (QStringList{r + "/due.mp3", r + "/tre.mp3", r + "/tre.mp3"}));
}

TEST_F(ListaBrani, TheEntryWindowsTagButtonOpensTheSongsFile) {
    crea(colCanzoni);
    aggiungi(colCanzoni, {{"titolo", "Uno"}, {"filemp3", testenv::root() + "/uno.mp3"}});
    f().CaricaSchedeDaDatabase();
    f().setTab(colCanzoni);
    QString visto;
    // Starts out true, and visto empty, so the checks at the end fail if the editor did not open.
    bool stepper = true;
    frmEditTAG::MostraModale = [&](frmEditTAG& e) {
        visto = e.txtFileName->text();
        stepper = e.VScroll->isEnabled();
    };
    ASSERT_TRUE(f().cmdEditTagID3->isEnabled());
    f().cmdEditTagID3->click();
    EXPECT_EQ(visto, testenv::root() + "/uno.mp3");
    EXPECT_FALSE(stepper);
}

} // namespace
