#pragma once
// A collections database in the test's program folder, opened as the add-on opens it, and
// small writers of collections, fields and values.

#include "core/statologin.h"
#include "platform/dao.h"
#include "plus/ambiente.h"
#include "plus/ui/comando.h"
#include "plus/ui/nuovocampo.h"

#include <QDate>
#include <QString>

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Answers the add-on's modal dialogs in order, each by a function that works the dialog and
// gives its result; a dialog without an answer is cancelled.
class ModaliScriptati {
public:
    using Risposta = std::function<int(QDialog&)>;
    std::vector<Risposta> risposte;
    int mostrati = 0;
    ModaliScriptati() {
        ImpostaEsecutoreModale([this](QDialog& d) {
            const size_t i = size_t(mostrati++);
            if (i < risposte.size())
                return risposte[i](d);
            d.reject();
            return int(QDialog::Rejected);
        });
    }
    ~ModaliScriptati() { ImpostaEsecutoreModale({}); }
};

class DatabasePlus : public testing::Test {
protected:
    void SetUp() override { InizializzaAmbiente(); }
    ModaliScriptati modali;
    void TearDown() override {
        if (DatabaseCollezioni.IsOpen())
            ChiudiDatabase();
    }

    struct Campo {
        QString nome = {};
        QString tipo = QStringLiteral("textbox");
        QString etichetta = {};
        QString special = {};
        QString formula = {};
        QString predefinito = {};
        bool richiesto = false;
        int left = 10, top = 30, width = 120, height = 24, tabindex = 0;
        QString tooltip = {};
    };

    // Scripts the next "Crea Nuovo Campo": the chooser takes option i (1 to 7), and `lavora`
    // works the property dialog.
    void nuovoCampo(int opzione, const std::function<void(frmProprietaControllo&)>& lavora) {
        modali.risposte.push_back([opzione](QDialog& d) {
            auto& s = dynamic_cast<FrmScegliCampi&>(d);
            s.Option[opzione - 1]->setChecked(true);
            s.cmdSCEGLI_Click();
            return d.result();
        });
        modali.risposte.push_back([lavora](QDialog& d) {
            lavora(dynamic_cast<frmProprietaControllo&>(d));
            return d.result();
        });
    }
    // The same for a text field of that name, confirmed as it stands otherwise.
    void nuovoCampoTesto(const QString& nome) {
        nuovoCampo(1, [nome](frmProprietaControllo& p) {
            p.Lv1->topLevelItem(0)->setText(0, nome);
            p.cmdSCEGLI_Click();
        });
    }

    static qint32 aggiungiCampo(qint32 collezione, const Campo& c) {
        auto rs = DatabaseCollezioni.OpenRecordset(QStringLiteral("campi"));
        rs->AddNew();
        rs->Fields("id_collezione") = collezione;
        rs->Fields("nome") = c.nome;
        rs->Fields("etichetta") = c.etichetta;
        rs->Fields("tipo") = c.tipo;
        rs->Fields("left") = c.left;
        rs->Fields("top") = c.top;
        rs->Fields("width") = c.width;
        rs->Fields("height") = c.height;
        rs->Fields("tabindex") = c.tabindex;
        rs->Fields("tooltip") = c.tooltip;
        rs->Fields("formula") = c.formula;
        rs->Fields("default") = c.predefinito;
        rs->Fields("required") = c.richiesto;
        rs->Fields("special") = c.special;
        rs->Update();
        rs->setBookmark(rs->LastModified());
        return rs->Fields("id").Value().toInt();
    }

    static void aggiungiValore(qint32 campo, qint32 record, const QString& valore) {
        DatabaseCollezioni.Execute(
            QStringLiteral("insert into valori (id_campo, valore, data_ins, data_mod, "
                           "numerorecord) values (?, ?, ?, ?, ?)"),
            {campo, valore, QDate(2020, 1, 2), QDate(2020, 1, 2), record});
    }

    static int conta(const QString& sql, const QVariantList& parametri = {}) {
        auto rs = DatabaseCollezioni.OpenRecordset(sql, parametri);
        return rs->Fields(0).Value().toInt();
    }
};

// The titles of the menus the window shows, in order.
inline QStringList TitoliMenu(const QMainWindow& finestra) {
    QStringList out;
    for (QAction* a : finestra.menuBar()->actions())
        if (a->menu() && a->isVisible())
            out << a->text();
    return out;
}
