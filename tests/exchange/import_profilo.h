#pragma once
// A logged-in user for the import tests: scripted message and file dialogs, and the import
// windows answered in place, one scripted answer per window shown.

#include "entry/profilo.h"
#include "exchange/ui/frmimporta.h"
#include "platform/dialogs.h"

#include <QDialog>

#include <deque>
#include <functional>

class ProfiloImport : public Profilo {
protected:
    void SetUp() override {
        Profilo::SetUp();
        MostraFinestraImport = [this](QDialog& d) {
            ++mostrate;
            if (risposte.empty()) {
                d.reject();
                return;
            }
            auto r = std::move(risposte.front());
            risposte.pop_front();
            r(d);
        };
        // Every file dialog answers fileScelto, every message box rispostaMsg.
        script->onShow = [this](const dialogs::Scripted::Shown& s) {
            if (s.Kind == QLatin1String("file"))
                script->fileAnswers.push_back(fileScelto);
            else if (s.Kind == QLatin1String("msgbox"))
                script->msgAnswers.push_back(rispostaMsg);
        };
    }
    void TearDown() override {
        MostraFinestraImport = nullptr;
        Profilo::TearDown();
    }

    // Number of records in a collection's table, or -1 when it has none.
    static int conta(int indice) {
        if (!DatabaseCorrente.TableExists(NomeCollezione(indice)))
            return -1;
        return static_cast<int>(ids(indice).size());
    }

    dialogs::ScriptGuard script;
    std::deque<std::function<void(QDialog&)>> risposte;
    int mostrate = 0;
    QString fileScelto;
    int rispostaMsg = dialogs::vbOK;
};
