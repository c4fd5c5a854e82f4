/*
 * Serves a search result to a Qt table view as read-only text, fetching a record only when one of
 * its cells is asked for. m_ordine maps each shown row to a record position, and sorting
 * rearranges that map while the recordset stays as it is. Both data and Ordina get their text from
 * Testo, so rows are sorted by what the user sees.
 */
#include "search/modellorisultati.h"

#include "core/collezioni.h"
#include "core/utilita.h"
#include "entry/conversioni.h"

#include <algorithm>
#include <numeric>

// Reading a cell moves the current record, so the model works on its own clone. The row and column
// counts are taken once, here.
ModelloRisultati::ModelloRisultati(const dao::Recordset& risultati, int collezione, QObject* parent)
    : QAbstractTableModel(parent), m_rs(risultati.Clone()), m_collezione(collezione) {
    m_righe = m_rs->RecordCount();
    // The last column (the date of insertion) is not shown.
    m_colonne = std::max(0, m_rs->FieldCount() - 1);
    for (int c = 0; c < m_colonne; ++c) {
        m_intestazioni.push_back(m_rs->Fields(c).Name());
        if (m_intestazioni.back().toLower() == QLatin1String("genere"))
            m_genere = c;
    }
    m_ordine.resize(size_t(m_righe));
    // Starts as the identity: shown row 0 is record 0, matching the zero-based AbsolutePosition.
    std::iota(m_ordine.begin(), m_ordine.end(), 0);
}

ModelloRisultati::~ModelloRisultati() = default;

int ModelloRisultati::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : m_righe;
}

int ModelloRisultati::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_colonne;
}

QString ModelloRisultati::Testo(int riga, int colonna) const {
    if (riga < 0 || riga >= m_righe || colonna < 0 || colonna >= m_colonne)
        return {};
    try {
        m_rs->setAbsolutePosition(m_ordine[size_t(riga)]);
        const QVariant v = m_rs->Fields(colonna).Value();
        // Must precede the genre test: a null converts to 0 and would be shown as genre 0.
        if (v.isNull())
            return {};
        if (colonna == m_genere)
            return NomeGenere(v.toInt(), m_collezione);
        if (v.typeId() == QMetaType::Bool)
            return TestoSiNo(v.toBool());
        QString t = TestoCampo(v);
        // Keeps a multi-line text on one grid line: "a\r\nb" is shown as "a - b".
        t.replace(QLatin1String("\r\n"), QLatin1String(" - "));
        return t;
    } catch (const dao::DaoError&) {
        // The result's database was closed under the grid: the cells go blank.
        return {};
    }
}

QVariant ModelloRisultati::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return Testo(index.row(), index.column());
}

QVariant ModelloRisultati::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_colonne)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_intestazioni[size_t(section)];
}

void ModelloRisultati::Ordina(int colonna, bool discendente) {
    if (colonna < 0 || colonna >= m_colonne)
        return;
    // Has to be emitted before the persistent indexes are read, since views may create some in
    // response to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList prima = persistentIndexList();
    // Kept to find which record each persistent index pointed at before the sort.
    std::vector<int> vecchio = m_ordine;
    // Texts by result row: read with the rows in the result's own order.
    std::iota(m_ordine.begin(), m_ordine.end(), 0);
    // Each text is read once up front, so the comparisons do not move through the recordset.
    std::vector<QString> perRiga(static_cast<size_t>(m_righe));
    for (int r = 0; r < m_righe; ++r)
        perRiga[size_t(r)] = Testo(r, colonna);
    // Starting from the result's order, a stable sort leaves equal texts in that order in both
    // directions. The comparison must stay strict, as std::stable_sort requires.
    std::stable_sort(m_ordine.begin(), m_ordine.end(), [&](int a, int b) {
        const int c = perRiga[size_t(a)].compare(perRiga[size_t(b)], Qt::CaseInsensitive);
        return discendente ? c > 0 : c < 0;
    });
    // The inverse of m_ordine, from record to new row: {2, 0, 1} gives {1, 2, 0}, so an index that
    // was on record 0 moves to row 1.
    std::vector<int> posizione(static_cast<size_t>(m_righe));
    for (int r = 0; r < m_righe; ++r)
        posizione[size_t(m_ordine[size_t(r)])] = r;
    QModelIndexList dopo;
    for (const QModelIndex& i : prima)
        dopo << index(posizione[size_t(vecchio[size_t(i.row())])], i.column());
    changePersistentIndexList(prima, dopo);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Searches the shown columns from the right, ignoring case; -1 means there is no such column.
int ModelloRisultati::ColonnaImmagine() const {
    for (int c = m_colonne - 1; c >= 0; --c)
        if (m_intestazioni[size_t(c)].toLower() == QLatin1String("immagine"))
            return c;
    return -1;
}
