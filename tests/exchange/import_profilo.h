#pragma once
// A logged-in user for the import tests: scripted message and file dialogs, and the import
// windows answered in place, one scripted answer per window shown.

#include "entry/profilo.h"
#include "exchange/ui/frmimporta.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QProgressDialog>
#include <QTimer>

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

// A writer that goes on while an import runs: once the import's progress box is up (the file
// is open and being read), `cambio` is done to the file, once.
class CambioDuranteImport {
public:
    explicit CambioDuranteImport(std::function<void()> cambio) : m_cambio(std::move(cambio)) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(w)) {
                    m_timer.stop();
                    m_cambio();
                    m_fatto = true;
                    return;
                }
        });
        m_timer.start();
    }
    bool Fatto() const { return m_fatto; }

private:
    std::function<void()> m_cambio;
    QTimer m_timer;
    bool m_fatto = false;
};
