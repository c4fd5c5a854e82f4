/*
 * Turns plain values into the export dialog's filters, the format its answer stands for and the
 * enabled Export and Print items, without touching a window. The order of the filters is a
 * contract: the format choice tests their positions, counted from 1, so the two change together.
 */
#include "mainwin/comandi.h"

QList<dialogs::FileFilter> FiltriEsportazione(AmbitoComando ambito) {
    const dialogs::FileFilter html{QStringLiteral("File HTML"), QStringLiteral("*.html;*.htm")};
    const dialogs::FileFilter testo{QStringLiteral("File di Testo"), QStringLiteral("*.txt")};
    const dialogs::FileFilter rtf{QStringLiteral("File RTF"), QStringLiteral("*.rtf")};
    if (ambito == AmbitoComando::Collezione)
        return {html,
                testo,
                rtf,
                {QStringLiteral("File EXCEL compatibile [*.xls]"), QStringLiteral("*.xls")}};
    return {testo, html, rtf};
}

FormatoComando ScegliFormato(AmbitoComando ambito, int filtro, const QString& file,
                             const QString& esportaHtml) {
    const QString nome = file.toLower();
    // HTML stands first for a collection and second elsewhere, while RTF is third in both lists.
    const int filtroHtml = ambito == AmbitoComando::Collezione ? 1 : 2;
    if (filtro == filtroHtml || nome.endsWith(QLatin1String(".htm")) ||
        nome.endsWith(QLatin1String(".html"))) {
        const QString v = esportaHtml.trimmed().toLower();
        // An empty or unknown value still means the site; after trimming, "false", "falso" and "0"
        // in either case turn it off.
        const bool sito = !(v == QLatin1String("false") || v == QLatin1String("falso") ||
                            v == QLatin1String("0"));
        return sito && ambito != AmbitoComando::Record ? FormatoComando::SitoHtml
                                                       : FormatoComando::Html;
    }
    if (filtro == 3 || nome.endsWith(QLatin1String(".rtf")))
        return FormatoComando::Rtf;
    if (filtro == 4 || nome.endsWith(QLatin1String(".xls")))
        return FormatoComando::Xls;
    return FormatoComando::Testo;
}

std::optional<StatoVoci> StatoVociMenu(const QString& finestra, int pagina) {
    const QString nome = finestra.toLower();
    if (nome.isEmpty())
        return StatoVoci{};
    // Page 0, or a page above 12, has no collection to act on, so the three items go off.
    if (nome == QLatin1String("frminserimento"))
        return pagina >= 1 && pagina <= 12 ? StatoVoci{true, true, false} : StatoVoci{};
    if (nome == QLatin1String("frmfind"))
        return StatoVoci{false, false, true};
    return std::nullopt;
}
