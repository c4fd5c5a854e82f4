#pragma once
// The result grid's rows, read from the search result only for the cells on show: a
// large result costs no more to show than a small one.

#include "platform/dao.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

class ModelloRisultati : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads the result through a clone, so the result's own current row stays where it is.
    // `collezione` (1..12, or 0) gives the words of the "genere" column.
    ModelloRisultati(const dao::Recordset& risultati, int collezione, QObject* parent = nullptr);
    ~ModelloRisultati() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // A cell as the grid shows it: "genere" as its word, Null as "", line breaks as " - ".
    QString Testo(int riga, int colonna) const;
    // Orders the rows by the texts of one column, letter case aside; equal texts keep
    // their order.
    void Ordina(int colonna, bool discendente);
    // The last column headed "immagine" (any case), or -1.
    int ColonnaImmagine() const;

private:
    std::unique_ptr<dao::Recordset> m_rs;
    int m_collezione;
    int m_righe = 0;
    int m_colonne = 0;
    int m_genere = -1;
    std::vector<QString> m_intestazioni;
    std::vector<int> m_ordine; // grid row -> result row
};
