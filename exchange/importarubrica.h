#pragma once
// The address book exported by Windows as text: a header of column names separated by ";",
// then one contact per line; a contact whose note holds line breaks spans several lines.

#include "exchange/importarecord.h"
#include "exchange/importarighe.h"

#include <QDateTime>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class LettoreRubrica {
public:
    LettoreRubrica(SorgenteRighe& righe, const QDateTime& oggi);
    // Reads the header; false when it holds no ";" (not an address-book file).
    bool Intestazione();
    // Asked every few lines while a contact is read, however many lines it spans: a caller
    // shows progress there and stops the reading by answering false.
    void ImpostaAttesa(std::function<bool()> continua) { m_continua = std::move(continua); }
    // The next contact as an address-book record; false at the end of the file, at the first
    // empty line, or when the reading was stopped. A contact longer than the line bound is
    // passed over and noted.
    bool Prossimo(RecordImport& record);
    // The line the last contact began on.
    qint64 Riga() const { return m_rigaContatto; }
    // Whether some contact was too short for a column the header names.
    bool Incompleto() const { return m_scarti.Conta(Scarto::ValoreMancante) > 0; }
    // Whether the reading was stopped through ImpostaAttesa.
    bool Interrotto() const { return m_interrotto; }
    // Missing fields and contacts passed over, for the closing summary.
    const Resoconto& Scarti() const { return m_scarti; }

private:
    bool leggi(QString& riga);
    bool attendi();

    SorgenteRighe& m_righe;
    QDateTime m_oggi;
    qint32 m_separatoriIntestazione = 0;
    std::array<int, 12> m_posizioni{}; // column of each known name, -1 when absent
    bool m_notaUltima = false;         // "Note" is the header's last column
    int m_ultimaPosizione = -1;        // the last column of a known name
    std::vector<QStringView> m_campi;  // the fields of the contact being read
    std::optional<QString> m_sospesa;  // a line read ahead, not yet used
    bool m_sospesaLunga = false;
    qint64 m_numeroSospesa = 0;
    qint64 m_numero = 0;  // number of the line leggi gave last
    bool m_lunga = false; // whether that line was over the bound
    qint64 m_rigaContatto = 0;
    std::function<bool()> m_continua;
    qint64 m_letteDaAttesa = 0;
    bool m_interrotto = false;
    Resoconto m_scarti;
};
