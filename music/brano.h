#pragma once
// A self-contained reader of one MP3 file: the first MPEG audio frame header, the Xing
// header of a variable-bit-rate file and the ID3v1 block at the end, offered as texts.
// Writing NomeFile reads the file; the three steps are independent, so a file whose header
// cannot be read still shows its ID3v1 fields. The header is looked for within the first
// megabyte, as the tag reader looks for the stream.

#include <QByteArray>
#include <QString>

class brano {
public:
    // The name after the last folder separator of the file read.
    QString NomeFile() const { return m_nomeFile; }
    // Reads the file at the path.
    void setNomeFile(const QString& percorso);
    // Reads a file's bytes already in memory (the name stays as it was).
    void LeggiDati(const QByteArray& dati);

    // ID3v1 fields as stored (fixed widths: 30, 30, 30, 4 and 29 characters).
    QString Titolo() const { return m_titolo; }
    QString Autore() const { return m_autore; }
    QString Album() const { return m_album; }
    QString Anno() const { return m_anno; }
    QString Commenti() const { return m_commenti; }
    // The ID3v1.1 track byte as a number, the genre byte's name (148, a blank, above it).
    QString Traccia() const { return QString::number(m_traccia); }
    QString Genere() const;

    QString VersionID() const { return m_versione; }
    QString LayerDescription() const { return m_layer; }
    QString CRC() const { return m_crc; }
    QString BitRate() const { return m_bitRate; }
    QString SampleRate() const { return m_sampleRate; }
    QString ChannelMode() const { return m_canali; }
    QString Copyright() const { return m_copyright; }
    QString Original() const { return m_original; }
    QString Emphasis() const { return m_enfasi; }
    // "mm:ss" from the file size and bit rate, or "m:ss" from a Xing header's frame count.
    QString Durata() const { return m_durata; }
    // "Sì" for a Xing header or a free-format bit rate, else "No".
    QString VBR() const { return m_vbr ? QStringLiteral("Sì") : QStringLiteral("No"); }

    // The genre names by byte, 0 to 148.
    static const QStringList& Generi();

private:
    void leggiIntestazione(const uchar* dati, qint64 n);
    void leggiId3v1(const uchar* dati, qint64 n);

    QString m_nomeFile, m_titolo, m_autore, m_album, m_anno, m_commenti;
    int m_traccia = 0;
    int m_genere = 0;
    QString m_versione, m_layer, m_crc, m_bitRate, m_sampleRate, m_canali, m_copyright, m_original,
        m_enfasi, m_durata;
    bool m_vbr = false;
};
