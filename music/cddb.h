#pragma once
// What the CD lookup knows of a disc and of a server's entry: the CDDB disc id computed
// from the table of contents, and the entry's text read into artist, album and titles.
// Everything that comes from the network is checked here before it is sent back or stored.

#include <QString>
#include <QStringView>

#include <map>
#include <vector>

// The retired server name, replaced by the built-in server; the port every server uses.
inline constexpr QStringView CddbServerDismesso = u"freedb.freedb.org";
inline constexpr qint32 CddbPorta = 8880;

// The disc id of the CDDB protocol: eight lower-case hexadecimal digits from the track
// starts (frames, lead-in included) and the lead-out position in whole seconds; empty
// without tracks.
QString IdDiscoCDDB(const std::vector<qint32>& inizi, qint32 secondiLeadOut);
// The disc id of the disc in a drive; empty when its table of contents cannot be read.
QString GetDiscId(const QString& drive);

// A category is one word of letters (rock, newage, misc, ...).
bool CategoriaCDDBValida(const QString& categoria);
// The category of a reply line "<code> <category> <id> ...": the text between the code
// and the blank before the id (compared without regard to case); empty when the line
// does not hold the id there or the category is not one word of letters.
QString CategoriaDaRiga(const QString& riga, const QString& id);
// The text without control characters (line breaks, tabs, escapes, DEL).
QString SenzaControllo(const QString& testo);

// The part of an entry that the import uses. Lines with the same key continue each other.
struct VoceCDDB {
    QString Categoria; // from the reply's first line; empty when it is not valid
    QString Artista;   // "Nuovo Cantante" when the DTITLE names none
    QString Album;
    bool HaTitolo = false;         // a DTITLE line was met
    std::map<int, QString> Titoli; // by track index from 0 ("Nuovo Brano" when empty)
};

// Reads an entry (the reply to a read command); lines end at CR, CR LF or LF.
VoceCDDB LeggiVoceCDDB(const QString& risposta, const QString& id);
