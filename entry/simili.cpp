/*
 * Finds the records that share a value with the one on screen. A fixed table tells, for each
 * picture, which box supplies the text, which column is compared and which columns are listed;
 * CercaSimili then walks the matches and turns each into a row of texts through TestoSimile.
 */
#include "entry/simili.h"

#include "core/collezioni.h"
#include "entry/conversioni.h"

#include <QLocale>

#include <algorithm>
#include <map>

namespace {

using Elenco = std::vector<RicercaSimili>;

// Each box number must be the one the page tables in modifica.cpp give to the same column, such as
// 2 for regista; renumbering a box there means changing it here.
const std::map<ImmagineSimili, Elenco>& tabella() {
    static const QStringList canzoniArtista = {"artista", "album", "titolo", "durata", "filemp3"};
    static const QStringList canzoniAlbum = {"album", "artista", "titolo", "durata", "filemp3"};
    static const QStringList libri = {"autore", "titolo", "collana"};
    static const QStringList fumetti = {"personaggio", "titolo", "disegnatore", "sceneggiatore"};
    static const std::map<ImmagineSimili, Elenco> t = {
        {ImmagineSimili::PLAYlist,
         {{colCanzoni, 1, "artista", canzoniArtista, 0},
          {colCanzoni, 2, "album", canzoniAlbum, 0}}},
        {ImmagineSimili::Film, {{colFilm, 2, "regista", {"regista", "titolo", "attori"}, -1}}},
        {ImmagineSimili::Giochi,
         {{colVideoGiochi, 1, "produttore", {"produttore", "titolo", "anno"}, -1}}},
        {ImmagineSimili::Cartoline, {{colCartoline, 2, "stato", {"stato", "paese", "data"}, -1}}},
        {ImmagineSimili::Monete, {{colMonete, 0, "paese", {"paese", "valore_legale", "anno"}, -1}}},
        {ImmagineSimili::Bolli,
         {{colFrancobolli, 0, "paese", {"paese", "valore_legale", "anno"}, -1}}},
        {ImmagineSimili::Telefono,
         {{colSchedeTelefoniche, 2, "paese", {"paese", "tiratura", "descrizione"}, -1}}},
        {ImmagineSimili::Rubrica,
         {{colRubrica, 5, "provincia", {"cognome", "nome", "email", "telefono_casa"}, -1}}},
        {ImmagineSimili::LibriPLS,
         {{colLibri, 1, "autore", libri, -1}, {colLibri, 5, "collana", libri, -1}}},
        {ImmagineSimili::Immagini, {{colImmagini, 1, "luogo", {"titolo", "luogo", "data"}, -1}}},
        {ImmagineSimili::Fumetti,
         {{colFumetti, 0, "personaggio", fumetti, -1},
          {colFumetti, 6, "disegnatore", fumetti, -1},
          {colFumetti, 7, "sceneggiatore", fumetti, -1}}},
    };
    return t;
}

} // namespace

// The index is held within the picture's entries: for Fumetti, 5 becomes 2 (sceneggiatore) and -1
// becomes 0. This relies on every picture having at least one entry.
const RicercaSimili& RicercaPerImmagine(ImmagineSimili immagine, int indice) {
    const Elenco& e = tabella().at(immagine);
    const int ultimo = static_cast<int>(e.size()) - 1;
    return e[static_cast<size_t>(std::clamp(indice, 0, ultimo))];
}

std::vector<QStringList> CercaSimili(dao::Recordset& rs, const CriterioSimili& criterio,
                                     const QStringList& colonne) {
    // A box's empty text is the empty string, never Null.
    const QVariant valore(criterio.valore.isNull() ? QStringLiteral("") : criterio.valore);
    std::vector<QStringList> righe;
    // FindNext must repeat the same column and value as FindFirst. With no match the loop is
    // skipped and the list is empty.
    rs.FindFirst(criterio.colonna, valore);
    while (!rs.NoMatch()) {
        QStringList riga;
        for (const QString& c : colonne)
            riga << TestoSimile(rs.Fields(c).Value());
        righe.push_back(riga);
        rs.FindNext(criterio.colonna, valore);
    }
    return righe;
}

QString TestoSimile(const QVariant& valore) {
    QString t = TestoCampo(valore);
    // Limited to floating-point values so that dots in texts, such as file names, stay. With an
    // Italian locale 1.5 shows as "1,5".
    if (valore.typeId() == QMetaType::Double || valore.typeId() == QMetaType::Float)
        return QString(t).replace(QLatin1Char('.'), QLocale().decimalPoint());
    return t;
}
