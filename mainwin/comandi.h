#pragma once
// The Export and Print commands of the main window: when their items are enabled, the
// filters of the export dialog and how the format follows from the dialog's answer.

#include "platform/dialogs.h"

#include <QString>

#include <optional>

enum class AmbitoComando { Collezione, Record, Ricerca };
enum class FormatoComando { Html, SitoHtml, Rtf, Xls, Testo };

// The save dialog's filters: a collection offers HTML, text, RTF and tab-separated; a
// record or a search text, HTML and RTF.
QList<dialogs::FileFilter> FiltriEsportazione(AmbitoComando ambito);

// The first rule that holds: HTML (its filter, or a name ending in ".htm"/".html"), RTF
// (third filter or ".rtf"), tab-separated (fourth filter or ".xls"), else text. HTML of a
// collection or a search becomes the multi-page site unless "EsportaHtml" says False.
FormatoComando ScegliFormato(AmbitoComando ambito, int filtro, const QString& file,
                             const QString& esportaHtml);

struct StatoVoci {
    bool Collezione = false;
    bool Record = false;
    bool Ricerca = false;
    bool operator==(const StatoVoci&) const = default;
};
// The items' state for the active child window (its class name; "" for none) and the entry
// window's page; nullopt for another child window, which leaves them as they were.
std::optional<StatoVoci> StatoVociMenu(const QString& finestra, int pagina);
