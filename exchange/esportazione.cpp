#include "exchange/esportazione.h"

#include "core/collezioni.h"
#include "entry/conversioni.h"
#include "exchange/esportatori.h"
#include "platform/scrivifile.h"

std::vector<ColonnaEsportata> ColonneEsportate(dao::Recordset& rs) {
    std::vector<ColonnaEsportata> colonne;
    for (int k = 1; k < rs.FieldCount() - 1; ++k) {
        ColonnaEsportata c;
        c.Ordinale = k;
        c.Nome = rs.Fields(k).Name();
        const QString minuscolo = c.Nome.toLower();
        if (minuscolo == QLatin1String("genere"))
            c.Ruolo = ColonnaEsportata::Tipo::Genere;
        else if (minuscolo == QLatin1String("immagine"))
            c.Ruolo = ColonnaEsportata::Tipo::Immagine;
        colonne.push_back(std::move(c));
    }
    return colonne;
}

QString TestoValore(dao::Recordset& rs, const ColonnaEsportata& colonna, int indice) {
    const QVariant v = rs.Fields(colonna.Ordinale).Value();
    if (colonna.Ruolo != ColonnaEsportata::Tipo::Genere)
        return TestoCampo(v);
    if (v.isNull())
        return {};
    return NomeGenere(static_cast<qint16>(v.toInt()), indice);
}

bool TestoDiretto(dao::Recordset& rs, const ColonnaEsportata& colonna, QByteArrayView& testo) {
    if (colonna.Ruolo == ColonnaEsportata::Tipo::Genere || !rs.TextBytes(colonna.Ordinale, testo))
        return false;
    // ASCII, and the two-byte sequences that hold the accented letters: these decode and
    // encode back to the same bytes. Anything else takes the checked way through a QString.
    const auto* p = reinterpret_cast<const unsigned char*>(testo.data());
    const auto* const fine = p + testo.size();
    while (p < fine) {
        if (*p < 0x80) {
            ++p;
        } else if (*p >= 0xC2 && *p <= 0xDF && fine - p >= 2 && (p[1] & 0xC0) == 0x80) {
            p += 2;
        } else {
            return false;
        }
    }
    return true;
}

QString TestoDataInserimento(dao::Recordset& rs, const QString& modello) {
    if (!modello.contains(QLatin1String("%D")))
        return {};
    return TestoCampo(rs.Fields(rs.FieldCount() - 1).Value());
}

PosizioneSalvata::PosizioneSalvata(dao::Recordset& rs) : m_rs(rs) {
    if (rs.EOF() || rs.BOF())
        m_oltreFine = rs.EOF();
    else
        m_segnalibro = rs.Bookmark();
}

PosizioneSalvata::~PosizioneSalvata() {
    try {
        if (m_segnalibro) {
            m_rs.setBookmark(*m_segnalibro);
        } else if (m_rs.RecordCount() > 0) {
            if (m_oltreFine) {
                m_rs.MoveLast();
                m_rs.MoveNext();
            } else {
                m_rs.MoveFirst();
                m_rs.MovePrevious();
            }
        }
    } catch (...) {
        // A record deleted meanwhile or a closed set: there is no position to go back to.
    }
}

TestoEsportato& TestoEsportato::operator+=(QStringView testo) {
    char* p = spazio(testo.size() * 3);
    char* const inizio = p;
    // Most values are plain ASCII, copied a byte a character; the rest from the first other
    // character on goes through the encoder.
    qsizetype i = 0;
    for (; i < testo.size() && testo[i].unicode() < 0x80; ++i)
        *p++ = static_cast<char>(testo[i].unicode());
    if (i < testo.size())
        p = m_utf8.appendToBuffer(p, testo.sliced(i));
    m_usati += p - inizio;
    return *this;
}

void TestoEsportato::cresci(qsizetype almeno) {
    m_dati.resize(std::max({almeno, m_dati.size() * 2, qsizetype{4096}}));
}

void TestoEsportato::riserva(qint32 numero, qint32 totale) {
    if (numero == 1 && totale > 1)
        cresci(m_usati * (qint64(totale) + totale / 8) + 4096);
}

void RichiediRecordCorrente(dao::Recordset& rs) {
    if (rs.RecordCount() == 0 || rs.EOF() || rs.BOF())
        throw dao::DaoError(dao::err::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
}

void PercorriRecord(dao::Recordset& rs,
                    const std::function<void(qint32 numero, qint32 totale)>& f) {
    if (rs.RecordCount() == 0)
        throw dao::DaoError(dao::err::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
    PosizioneSalvata posizione(rs);
    rs.MoveLast();
    rs.MoveFirst();
    const qint32 totale = rs.RecordCount();
    for (qint32 numero = 1; !rs.EOF(); ++numero) {
        f(numero, totale);
        rs.MoveNext();
    }
}

const std::array<FormatoFile, 4>& FormatiEsportazione() {
    static const std::array<FormatoFile, 4> formati{{
        {FormatoEsportazione::Html,
         QStringLiteral("File HTML"),
         QStringLiteral("*.html;*.htm"),
         {QStringLiteral("html"), QStringLiteral("htm")},
         &ChiaveEsportaHtmlSeparatore,
         EsportazioneHtml},
        {FormatoEsportazione::Testo,
         QStringLiteral("File di Testo"),
         QStringLiteral("*.txt"),
         {QStringLiteral("txt")},
         &ChiaveEsportaTxtSeparatore,
         EsportazioneTxt},
        {FormatoEsportazione::Rtf,
         QStringLiteral("File RTF"),
         QStringLiteral("*.rtf"),
         {QStringLiteral("rtf")},
         &ChiaveEsportaTxtSeparatore,
         EsportazioneRtf},
        {FormatoEsportazione::Xls,
         QStringLiteral("File EXCEL compatibile [*.xls]"),
         QStringLiteral("*.xls"),
         {QStringLiteral("xls")},
         nullptr,
         EsportazioneXls},
    }};
    return formati;
}

const FormatoFile& DescrizioneFormato(FormatoEsportazione formato) {
    for (const FormatoFile& f : FormatiEsportazione())
        if (f.Formato == formato)
            return f;
    return FormatiEsportazione().front();
}

EsitoEsportazione Esporta(FormatoEsportazione formato, AmbitoEsportazione ambito,
                          dao::Recordset& rs, int indice, const QString& file) {
    const FormatoFile& f = DescrizioneFormato(formato);
    const QString modello = ambito != AmbitoEsportazione::Record && f.Separatore
                                ? LeggiImpostazione(*f.Separatore)
                                : QString();
    QByteArray dati;
    try {
        dati = f.Contenuto(ambito, rs, indice, modello);
    } catch (const dao::DaoError& e) {
        return e.Number() == dao::err::NoCurrentRecord ? EsitoEsportazione::NessunRecord
                                                       : EsitoEsportazione::ErroreLettura;
    }
    return ScriviFileIntero(file, dati) ? EsitoEsportazione::Ok
                                        : EsitoEsportazione::ErroreScrittura;
}
