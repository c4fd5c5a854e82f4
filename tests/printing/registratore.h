#pragma once
// A drawing surface that records what a print draws, with fixed metrics: a 200 x 287 mm
// page, every character a sixth of its point size wide (2 mm at 12 points) and a line
// 1/2.4 of it high (5 mm at 12 points).

#include "platform/printer/printer.h"

#include <vector>

class Registratore : public printer::Superficie {
public:
    enum class Tipo { Testo, Riquadro, Immagine };
    struct Tratto {
        Tipo tipo;
        int pagina;
        QRectF r; // text: top left at (x, y)
        QString testo;
        printer::Carattere font;
        int spessore = 0;
    };
    std::vector<Tratto> tratti;
    int pagineFinite = 0;
    bool iniziato = false, finito = false, annullato = false;

    double ScaleWidth() const override { return 200; }
    double ScaleHeight() const override { return 287; }
    double TextWidth(const QString& t) const override { return t.size() * Font().Dimensione / 6; }
    double TextHeight() const override { return Font().Dimensione / 2.4; }
    double LarghezzaMediaCarattere() const override { return Font().Dimensione / 6; }
    printer::Esito Inizia() override {
        iniziato = true;
        return printer::Esito::Ok;
    }
    printer::Esito NewPage() override {
        ++pagineFinite;
        return printer::Esito::Ok;
    }
    printer::Esito EndDoc() override {
        finito = true;
        return printer::Esito::Ok;
    }
    void Annulla() override { annullato = true; }

    std::vector<Tratto> testi(int pagina) const {
        std::vector<Tratto> out;
        for (const Tratto& t : tratti)
            if (t.tipo == Tipo::Testo && t.pagina == pagina)
                out.push_back(t);
        return out;
    }

protected:
    void disegnaTesto(double x, double y, const QString& t) override {
        tratti.push_back({Tipo::Testo, pagineFinite, QRectF(x, y, TextWidth(t), 0), t, Font()});
    }
    void disegnaRiquadro(const QRectF& mm, int spessore) override {
        tratti.push_back({Tipo::Riquadro, pagineFinite, mm, {}, Font(), spessore});
    }
    void disegnaImmagine(const QImage&, const QRectF& mm) override {
        tratti.push_back({Tipo::Immagine, pagineFinite, mm, {}, Font()});
    }
};
