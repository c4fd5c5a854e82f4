/*
 * Keeps one search result, with the name of its table, in a function-local static that the
 * functions here share. Readers go through Recordset(), which tests the result on each call and
 * drops it once its database or table is gone. Collezione() and Tabella() call it first, so after
 * a drop they answer 0 and "".
 */
#include "search/risultatiricerca.h"

#include "core/collezioni.h"
#include "core/statologin.h"

namespace {

struct Stato {
    std::unique_ptr<dao::Recordset> rs;
    QString tabella;
};

Stato& stato() {
    static Stato s;
    return s;
}

void chiudi() {
    Stato& s = stato();
    if (s.rs) {
        // A failed close is ignored: the result is dropped either way.
        try {
            s.rs->Close();
        } catch (const dao::DaoError&) {
        }
    }
    s.rs.reset();
    s.tabella.clear();
}

} // namespace

int IndiceCollezioneDaTabella(const QString& tabella) {
    for (int i = 1; i <= NumeroCollezioni; ++i)
        if (tabella.compare(NomeCollezione(i), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

namespace RisultatiRicerca {

dao::Recordset* Recordset() {
    Stato& s = stato();
    if (!s.rs)
        return nullptr;
    bool vale = s.rs->IsOpen();
    try {
        // The open test comes first, so TableExists runs only on an open database.
        vale = vale && DatabaseCorrente.IsOpen() && DatabaseCorrente.TableExists(s.tabella);
    } catch (const dao::DaoError&) {
        vale = false;
    }
    if (!vale)
        chiudi();
    return s.rs.get();
}

int Collezione() {
    return Recordset() ? IndiceCollezioneDaTabella(stato().tabella) : 0;
}

QString Tabella() {
    return Recordset() ? stato().tabella : QString();
}

void Imposta(std::unique_ptr<dao::Recordset> rs, const QString& tabella) {
    chiudi();
    stato().rs = std::move(rs);
    stato().tabella = tabella;
}

void Invalida() {
    chiudi();
}

void CollezioneRimossa(const QString& tabella) {
    if (stato().rs && stato().tabella.compare(tabella, Qt::CaseInsensitive) == 0)
        chiudi();
}

} // namespace RisultatiRicerca
