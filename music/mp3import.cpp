#include "music/mp3import.h"

#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "core/valore.h"
#include "platform/dao.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <functional>
#include <stdexcept>

namespace {

QString senzaBlanchiFinali(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString vero(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// A column that refuses its value keeps the one the new row started with; the row is
// stored all the same.
void passaOltre(const std::function<void()>& passo) {
    try {
        passo();
    } catch (const dao::DaoError&) {
    }
}

} // namespace

QString NomeBranoDaFile(const QString& file) {
    const QString nome = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    return nome.size() < 4 ? nome : nome.left(nome.size() - 4);
}

QString NotaFlussoMp3(const id3::TagMp3& tag) {
    QStringList righe;
    if (tag.Bitrate > 0)
        righe << QStringLiteral("BitRate: %1 Kbps.").arg(tag.Bitrate);
    if (tag.Frequency > 0)
        righe << QStringLiteral("Frequenza: %1 Hz.").arg(tag.Frequency);
    // A file without an audio frame has no header values to report.
    if (tag.MPEGVersion > 0) {
        righe << QStringLiteral("Versione Mpg: %1").arg(tag.MPEGVersion)
              << QStringLiteral("Layer: %1").arg(tag.Layer)
              << QStringLiteral("Copyright: ") + vero(tag.Copyright)
              << QStringLiteral("Originale: ") + vero(tag.Original);
    }
    return righe.join(QStringLiteral("\r\n"));
}

CanzoneMp3 ValoriCanzone(const id3::TagMp3& tag, const QString& file, bool nomeDaFile,
                         int annoCorrente) {
    CanzoneMp3 c;
    QString genere;
    switch (tag.HaveTag()) {
    case 1:
    case 3:
        c.anno = senzaBlanchiFinali(tag.Year);
        c.album = senzaBlanchiFinali(tag.Album);
        c.artista = senzaBlanchiFinali(tag.Artist);
        c.titolo = senzaBlanchiFinali(tag.Song);
        genere = tag.Genre.trimmed();
        break;
    case 2:
        for (int i = 1; i <= tag.TextFrameNum(); ++i) {
            const QString id = tag.TextFrameName(i).toLower();
            const QString testo = tag.TextFrame(i);
            if (id == QLatin1String("talb"))
                c.album = testo;
            else if (id == QLatin1String("tit2"))
                c.titolo = testo;
            else if (id == QLatin1String("tpe1"))
                c.artista = testo;
            else if (id == QLatin1String("tyer"))
                c.anno = testo;
            else if (id == QLatin1String("tcon"))
                genere = id3::TagMp3::DecodeTCON(testo);
        }
        break;
    default:
        genere = QStringLiteral("0");
        break;
    }
    if (c.anno.isEmpty())
        c.anno = QString::number(annoCorrente);
    c.genere = IndiceGenere(genere, colCanzoni);
    c.note = NotaFlussoMp3(tag);
    c.durata = tag.Length;
    c.filemp3 = file;
    if (nomeDaFile || c.titolo.isEmpty()) {
        c.titolo = NomeBranoDaFile(file);
        c.artista = c.titolo;
    }
    return c;
}

std::optional<qint16> AnnoCanzone(const QString& anno) {
    const double v = ArrotondaPari(ValoreNumerico(anno));
    if (v < -32768.0 || v > 32767.0)
        return std::nullopt;
    return static_cast<qint16>(v);
}

qint16 getSeconds(const QString& durata) {
    const bool breve = durata.size() < 6;
    const QTime t = QTime::fromString(durata.trimmed(),
                                      breve ? QStringLiteral("H:m") : QStringLiteral("H:m:s"));
    if (!t.isValid())
        throw std::invalid_argument("durata non valida");
    const int secondi =
        breve ? t.hour() * 60 + t.minute() : t.hour() * 3600 + t.minute() * 60 + t.second();
    if (secondi > 32767)
        throw std::invalid_argument("durata troppo lunga");
    return static_cast<qint16>(secondi);
}

QString TestoRicercaMp3(qint64 file, qint64 cartelle, const QString& cartella, qint64 byte) {
    return QStringLiteral("%1 File trovati in %2 Directory\r\nDimensione dei file trovati in %3 = "
                          "%4 Bytes")
        .arg(file)
        .arg(cartelle + 1)
        .arg(cartella, QLocale().toString(byte));
}

ImportazioneMp3::ImportazioneMp3(bool nomeDaFile)
    : m_nomeDaFile(nomeDaFile), m_anno(QDate::currentDate().year()) {
    m_rs = RecordsetCollezione(colCanzoni);
    if (!m_rs) {
        ImpostaRecordsetCollezione(colCanzoni,
                                   DatabaseCorrente.OpenRecordset(NomeCollezione(colCanzoni)));
        m_rs = RecordsetCollezione(colCanzoni);
    } else if (!m_rs->BOF() && !m_rs->EOF()) {
        m_segnalibro = m_rs->Bookmark();
    }
}

ImportazioneMp3::~ImportazioneMp3() = default;

bool ImportazioneMp3::AggiungiMP3(const QString& file) {
    m_tag.Filename = file;
    m_tag.Read(); // a file that cannot be read still gives a row named after it
    const CanzoneMp3 c = ValoriCanzone(m_tag, file, m_nomeDaFile, m_anno);
    if (!m_transazione)
        m_transazione = std::make_unique<dao::Transaction>(DatabaseCorrente);
    try {
        m_rs->AddNew();
        auto imposta = [this](const char* colonna, const QVariant& v) {
            passaOltre([&] { m_rs->Fields(QLatin1String(colonna)) = v; });
        };
        imposta("titolo", c.titolo);
        imposta("artista", c.artista);
        if (const auto anno = AnnoCanzone(c.anno))
            imposta("anno", *anno);
        imposta("durata", c.durata);
        imposta("filemp3", c.filemp3);
        imposta("data_inserimento", QDateTime(QDate::currentDate(), QTime(0, 0)));
        imposta("giudizio", 6);
        imposta("genere", c.genere.toInt());
        imposta("supporto", CodiceSupporto::Mp3);
        imposta("album", c.album);
        imposta("autore", QString());
        imposta("note", c.note);
        m_rs->Update();
    } catch (const dao::DaoError&) {
        passaOltre([this] { m_rs->CancelUpdate(); });
        return false;
    }
    if (++m_nelLotto >= FilePerTransazione) {
        m_transazione->Commit();
        m_transazione.reset();
        m_nelLotto = 0;
    }
    return true;
}

void ImportazioneMp3::Concludi() {
    if (m_transazione) {
        m_transazione->Commit();
        m_transazione.reset();
        m_nelLotto = 0;
    }
    if (!m_segnalibro)
        return;
    try {
        m_rs->setBookmark(*m_segnalibro);
    } catch (const dao::DaoError&) {
        passaOltre([this] { m_rs->MoveFirst(); });
    }
}
