// What a CDDB server sends: the bytes cut into replies (in the pieces the network gives
// them), the category of a query reply and the entry reader on each reply.

#include "music/cddb.h"
#include "music/cddbdialogo.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void verifica(bool vero, const char* cosa) {
    if (!vero) {
        std::fprintf(stderr, "invariant broken: %s\n", cosa);
        std::abort();
    }
}

// The replies of the bytes given in pieces of `passo` bytes (0: at once); false when the
// framing gave up on them.
bool risposte(const QByteArray& dati, qsizetype passo, QStringList& out) {
    RisposteCDDB r;
    if (passo <= 0)
        return r.Aggiungi(dati, out) == RisposteCDDB::Esito::Ok;
    for (qsizetype i = 0; i < dati.size(); i += passo)
        if (r.Aggiungi(dati.mid(i, passo), out) != RisposteCDDB::Esito::Ok)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the size of the pieces; the rest is what the server sent.
    const qsizetype passo = data[0] % 17;
    const QByteArray dati(reinterpret_cast<const char*>(data) + 1,
                          static_cast<qsizetype>(size - 1));

    QStringList intere, aPezzi;
    const bool ok = risposte(dati, 0, intere);
    const bool okPezzi = risposte(dati, passo, aPezzi);
    // However the bytes arrive, the replies are the same.
    if (ok && okPezzi)
        verifica(intere == aPezzi, "replies do not depend on how the bytes arrive");
    for (const QString& r : intere) {
        verifica(r.endsWith(QLatin1String("\r\n")), "a reply ends with its line break");
        verifica(r.size() <= RisposteCDDB::RispostaMassima + 2, "a reply is bounded");

        const QString id = QStringLiteral("0b01fc02");
        const QString categoria = CategoriaDaRiga(r.section(QLatin1Char('\r'), 0, 0), id);
        verifica(categoria.isEmpty() || CategoriaCDDBValida(categoria), "category is one word");

        const VoceCDDB voce = LeggiVoceCDDB(r, id);
        verifica(voce.Categoria.isEmpty() || CategoriaCDDBValida(voce.Categoria),
                 "entry category is one word");
        verifica(!voce.Artista.isEmpty(), "an entry always has an artist");
        verifica(SenzaControllo(voce.Artista) == voce.Artista &&
                     SenzaControllo(voce.Album) == voce.Album,
                 "no control characters reach the titles");
        for (const auto& [n, titolo] : voce.Titoli) {
            verifica(n >= 0 && n <= 99, "track numbers come from two digits");
            verifica(!titolo.isEmpty() && SenzaControllo(titolo) == titolo, "track titles");
        }
    }
    return 0;
}
